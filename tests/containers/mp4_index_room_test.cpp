// An MP4's index in front of its samples: in the room reserved for it, or,
// where the recording outgrew the room or its size is not known, with the
// samples moved behind it. Driven with synthetic pictures and audio frames
// and read back with libavformat's own demuxer.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "containers/container_output.h"
#include "support/elementary_builder.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/log.h>
}

namespace korvane::containers {
namespace {

using Placement = ContainerOutput::IndexPlacement;

constexpr std::int64_t kFramePeriod = 3600; // 25 Hz
// What the count allows for the boxes around the sample tables, and a little.
constexpr std::uint64_t kAllowance = std::uint64_t{12} * 1024;

struct Shape {
  const char* name;
  bool video = true;
  bool audio = true;
  int groups = 150;            // of ten pictures: I P B B P B B P B B in decoding order
  bool audioSizesVary = false; // else every frame 576 bytes
  int chapters = 0;            // parts of a cut output
  int clockStepAtGroup = -1;   // the time line moves ten seconds on there
};

struct Box {
  std::string type;
  std::uint64_t size;
};

std::vector<Box> TopLevelBoxes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Box> boxes;
  auto readBig = [&](std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
      value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
  };
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    std::uint64_t size = readBig(at, 4);
    if (size == 1)
      size = readBig(at + 8, 8);
    boxes.push_back({std::string(reinterpret_cast<const char*>(&bytes[at + 4]), 4), size});
    if (size < 8)
      break;
    at += size;
  }
  return boxes;
}

std::uint64_t BoxSize(const std::vector<Box>& boxes, const std::string& type) {
  for (const Box& box : boxes)
    if (box.type == type)
      return box.size;
  return 0;
}

// Every packet as the demuxer gives it back: stream, times, flags, bytes.
std::vector<std::string> Packets(const std::string& path) {
  std::vector<std::string> packets;
  AVFormatContext* format = avformat_alloc_context();
  format->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN; // the samples as written
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    return {"not opened"};
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    const std::uint32_t crc =
        av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, packet->data, static_cast<std::size_t>(packet->size));
    packets.push_back(std::to_string(packet->stream_index) + " " + std::to_string(packet->pts) + " " +
                      std::to_string(packet->dts) + " " + std::to_string(packet->size) + " " +
                      std::to_string(packet->flags & AV_PKT_FLAG_KEY) + " " + std::to_string(crc));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return packets;
}

// Writes the shape's pictures and audio frames, the audio up to each
// picture's decoding time after it, as a recording interleaves them.
void WriteShape(streams::AccessUnitSink& sink, const Shape& shape) {
  const test::Bytes sequence = test::SequenceHeaderCode();
  const test::Bytes extension = test::SequenceExtensionCode();
  test::Bytes setUp = sequence;
  setUp.insert(setUp.end(), extension.begin(), extension.end());
  streams::StreamSet streams;
  if (shape.video)
    streams.video = streams::VideoStream{{true, 720, 576, 2, {25, 1}, std::nullopt}, setUp};
  if (shape.audio)
    streams.audio =
        streams::AudioStream{{codec::AudioFrameHeader::Version::Mpeg1, 2, false, 192000, 48000, 2, 576, 1152}};
  sink.Begin(streams);

  static constexpr int kDisplayInGroup[10] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8};
  std::int64_t step = 0;
  std::int64_t audioPts = 0;
  int audioFrames = 0;
  const int pictures = shape.groups * 10;
  for (int i = 0; i < pictures; ++i) {
    const int group = i / 10;
    if (group == shape.clockStepAtGroup && i % 10 == 0)
      step += 250 * kFramePeriod;
    const int inGroup = i % 10;
    const std::uint8_t type = inGroup == 0 ? 1 : kDisplayInGroup[inGroup] % 3 == 0 ? 2 : 3;
    const std::int64_t dts = step + i * kFramePeriod;
    if (shape.video) {
      const std::size_t bytes = type == 1 ? 2000 : type == 2 ? 800 : 300 + static_cast<std::size_t>(i % 7);
      test::Bytes picture = test::CodedPicture(static_cast<std::uint16_t>(kDisplayInGroup[inGroup]), type);
      const test::Bytes slice = test::SliceCode(bytes, static_cast<std::uint8_t>(1 + i % 250));
      picture.insert(picture.end(), slice.begin(), slice.end());
      streams::Picture unit;
      unit.bytes = picture;
      unit.codingType = type;
      unit.key = type == 1;
      unit.dts = dts;
      unit.pts = step + (group * 10 + kDisplayInGroup[inGroup] + 1) * kFramePeriod;
      sink.WritePicture(unit);
      if (shape.chapters != 0 && inGroup == 0 && group % (shape.groups / shape.chapters) == 0)
        sink.PartBegins(unit.pts);
    }
    if (shape.audio) {
      audioPts = std::max(audioPts, step);
      while (audioPts <= dts) {
        test::Bytes frame = test::Mp2Frame(static_cast<std::uint8_t>(audioFrames % 200 + 1));
        if (shape.audioSizesVary && audioFrames % 3 == 0)
          frame.push_back(0x55);
        streams::AudioFrame unit;
        unit.bytes = frame;
        unit.pts = audioPts;
        unit.duration = test::kMp2FrameTicks;
        sink.WriteAudioFrame(unit);
        audioPts += test::kMp2FrameTicks;
        ++audioFrames;
      }
    }
  }
  sink.End();
}

// Counts the bytes of the units, as the recording's size stands for them.
class CountedUnits final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& /*streams*/) override {}
  void WritePicture(const streams::Picture& picture) override { bytes += picture.bytes.size(); }
  void WriteAudioFrame(const streams::AudioFrame& frame) override { bytes += frame.bytes.size(); }
  void End() override {}
  std::uint64_t bytes = 0;
};

struct Written {
  Placement placement;
  std::uint64_t room;
  std::uint64_t bound;
};

// The recording's size as the run tells it: that of its units, or as given
// (0: not known).
Written WriteMp4(const std::string& path, const Shape& shape, std::optional<std::uint64_t> recordingBytes,
                 bool fastStart = true) {
  if (!recordingBytes) {
    CountedUnits counted;
    WriteShape(counted, shape);
    recordingBytes = counted.bytes;
  }
  av_log_set_level(AV_LOG_QUIET); // the muxer's own lines between the test's
  ContainerOutput output(ContainerFormat::Mp4, path, fastStart, IoThreads::None);
  EXPECT_FALSE(output.Open().has_value());
  if (*recordingBytes != 0)
    output.ExpectInput(*recordingBytes);
  WriteShape(output.Sink(), shape);
  output.Close();
  return {output.Placement(), output.IndexRoom(), output.IndexBound()};
}

class Mp4IndexRoomTest : public ::testing::TestWithParam<Shape> {};

// The index's size as counted, against what the muxer wrote: never below it
// (the room would not hold it and the muxer would refuse to finish), and no
// more above it than the allowance for the boxes around the tables.
TEST_P(Mp4IndexRoomTest, IndexCountedNeverBelowWhatTheMuxerWritesNorFarAbove) {
  test::TempDir dir;
  const std::string path = dir.File("room.mp4");
  const Written written = WriteMp4(path, GetParam(), std::nullopt);
  ASSERT_EQ(written.placement, Placement::InRoom);
  const std::vector<Box> boxes = TopLevelBoxes(path);
  ASSERT_GE(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].type, "ftyp");
  EXPECT_EQ(boxes[1].type, "moov");
  EXPECT_EQ(boxes[2].type, "free");
  EXPECT_EQ(boxes[1].size + boxes[2].size, written.room);
  const std::uint64_t index = boxes[1].size;
  EXPECT_GE(written.bound, index);
  EXPECT_LE(written.bound, index + kAllowance);
}

// However the index came in front, and behind, the samples are the same.
TEST_P(Mp4IndexRoomTest, SamplesTheSameWhereverTheIndexWent) {
  test::TempDir dir;
  const Written inRoom = WriteMp4(dir.File("room.mp4"), GetParam(), std::nullopt);
  // A pipe's size is not known: no room, the samples moved.
  const Written unknown = WriteMp4(dir.File("unknown.mp4"), GetParam(), 0);
  const Written behind = WriteMp4(dir.File("behind.mp4"), GetParam(), std::nullopt, false);
  EXPECT_EQ(inRoom.placement, Placement::InRoom);
  EXPECT_EQ(unknown.placement, Placement::MovedOut);
  EXPECT_EQ(behind.placement, Placement::None);

  const std::vector<std::string> packets = Packets(dir.File("behind.mp4"));
  ASSERT_GT(packets.size(), 100u);
  for (const char* name : {"room.mp4", "unknown.mp4"}) {
    const std::vector<Box> boxes = TopLevelBoxes(dir.File(name));
    ASSERT_GE(boxes.size(), 3u) << name;
    EXPECT_EQ(boxes[1].type, "moov") << name;
    EXPECT_EQ(boxes.back().type, "mdat") << name;
    EXPECT_EQ(Packets(dir.File(name)), packets) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Mp4IndexRoomTest,
                         ::testing::Values(Shape{"pictures_and_audio"},
                                           Shape{.name = "audio_of_varying_size", .audioSizesVary = true},
                                           Shape{.name = "audio_alone", .video = false},
                                           Shape{.name = "video_alone", .audio = false, .groups = 400},
                                           Shape{.name = "cut_into_parts", .chapters = 4},
                                           Shape{.name = "clock_moved_on", .clockStepAtGroup = 70}),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

// A recording that outgrows its room (told a size it outgrows at once here;
// a recording whose bit rate falls after its beginning): the samples are
// moved behind the index at the end after all, and the room stays in the
// file as a free box behind the index.
TEST(Mp4OutgrownRoomTest, SamplesMovedBehindTheIndexAfterAll) {
  test::TempDir dir;
  const Shape shape{"pictures_and_audio"};
  const Written outgrown = WriteMp4(dir.File("outgrown.mp4"), shape, 16 * 1024);
  WriteMp4(dir.File("behind.mp4"), shape, std::nullopt, false);
  EXPECT_EQ(outgrown.placement, Placement::MovedOut);
  EXPECT_GT(outgrown.bound + 8, outgrown.room);
  const std::vector<Box> boxes = TopLevelBoxes(dir.File("outgrown.mp4"));
  ASSERT_GE(boxes.size(), 4u);
  EXPECT_EQ(boxes[1].type, "moov");
  EXPECT_EQ(boxes[2].type, "free");
  EXPECT_EQ(boxes[2].size, outgrown.room);
  EXPECT_EQ(boxes.back().type, "mdat");
  EXPECT_EQ(Packets(dir.File("outgrown.mp4")), Packets(dir.File("behind.mp4")));
}

// The room grows with the recording: sized from its first eighth, a
// recording as uniform as this one fills it to two thirds.
TEST(Mp4IndexRoomSizeTest, RoomSizedFromTheBeginningGrowsWithTheRecording) {
  test::TempDir dir;
  const Shape shape{.name = "long", .groups = 1000};
  const Written written = WriteMp4(dir.File("long.mp4"), shape, std::nullopt);
  ASSERT_EQ(written.placement, Placement::InRoom);
  const std::uint64_t index = BoxSize(TopLevelBoxes(dir.File("long.mp4")), "moov");
  EXPECT_GT(written.room, index * 13 / 10);
  EXPECT_LT(written.room, index * 17 / 10 + kAllowance);
}

} // namespace
} // namespace korvane::containers
