/*
 * Feeds hand-built PVA packets to a StreamDemultiplexer and checks what reaches its sink. A
 * SinkRecorder keeps the streams, pictures and audio frames handed on, and the tests compare them
 * after End. The first audio PTS sets the time base, so the order of the packets matters: video
 * fed ahead of it is dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "streams/stream_demultiplexer.h"
#include "support/elementary_builder.h"

namespace korvane::streams {
namespace {

using test::Bytes;
using test::Concat;

// Copies the bytes it is handed, so the checks after End do not depend on how long the
// demultiplexer keeps its own.
class SinkRecorder final : public AccessUnitSink {
public:
  void Begin(const StreamSet& set) override {
    ++begun;
    hasVideo = set.video.has_value();
    hasAudio = set.audio.has_value();
    if (set.video)
      sequenceHeader.assign(set.video->sequenceHeader.begin(), set.video->sequenceHeader.end());
  }
  void WritePicture(const Picture& picture) override {
    pictures.emplace_back(picture.bytes.begin(), picture.bytes.end());
    picturePts.push_back(picture.pts);
  }
  void WriteAudioFrame(const AudioFrame& frame) override {
    frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
    framePts.push_back(frame.pts);
  }
  void End() override { ++ended; }

  int begun = 0;
  int ended = 0;
  bool hasVideo = false;
  bool hasAudio = false;
  Bytes sequenceHeader;
  std::vector<Bytes> pictures;
  std::vector<std::int64_t> picturePts;
  std::vector<Bytes> frames;
  std::vector<std::int64_t> framePts;
};

void Feed(StreamDemultiplexer& demultiplexer, const Bytes& packet) {
  demultiplexer.Packet(packet.data(), packet.size());
}

// One PES packet with a frame for each fill byte under a single pts; the frames behind the first
// are timed by adding kMp2FrameTicks apiece.
Bytes Audio(std::int64_t pts, std::initializer_list<std::uint8_t> fills) {
  Bytes frames;
  for (std::uint8_t fill : fills)
    frames = Concat({frames, test::Mp2Frame(fill)});
  return test::PvaPacket(2, 0x10, test::AudioPes(pts, frames));
}

// Audio fixes the time base at PTS 1,000,000 (time origin 991,000); the
// first picture shown, I2 at video field 1,012,000, comes at 21,000.
TEST(StreamDemultiplexerTest, TakesWhatTheProgramStreamTakesFromTheCleanStart) {
  SinkRecorder sink;
  StreamDemultiplexer demultiplexer(sink);
  const Bytes early = test::CodedPicture(2, 1, true);
  const Bytes i2 = test::CodedPicture(2, 1, true);
  const Bytes b0 = test::CodedPicture(0, 3);
  const Bytes p5 = test::CodedPicture(5, 2);
  Feed(demultiplexer, test::PvaPacket(1, 0x10, Concat({Bytes{0x00, 0x0F, 0x1D, 0xE0}, early}))); // before the time base
  Feed(demultiplexer, Audio(1000000, {1, 2, 3, 4, 5, 6}));
  // Two pre-bytes in the first time-stamped packet taken: they are dropped.
  Feed(demultiplexer, test::PvaPacket(1, 0x12, Concat({Bytes{0x00, 0x0F, 0x71, 0x20, 0xEE, 0xEE}, i2, b0})));
  // Flags 0x00 go with no PTS bytes: the payload is picture data from its first byte.
  Feed(demultiplexer, test::PvaPacket(1, 0x00, p5));
  // Starts where the sixth frame ends, at 1,012,960, so the audio runs on without a gap.
  Feed(demultiplexer, Audio(1000000 + 6 * test::kMp2FrameTicks, {7, 8}));
  demultiplexer.End();

  EXPECT_EQ(sink.begun, 1);
  EXPECT_EQ(sink.ended, 1);
  EXPECT_TRUE(sink.hasVideo && sink.hasAudio);
  EXPECT_EQ(sink.sequenceHeader, Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()}));
  ASSERT_EQ(sink.pictures.size(), 2u) << "I2 and P5; B0 is shown before I2";
  EXPECT_EQ(sink.pictures[0], i2);
  EXPECT_EQ(sink.pictures[1], p5);
  EXPECT_EQ(sink.picturePts[0], 1012000 - 991000);
  // Frames of 2160 ticks from 9000: the fifth (17640 to 19800) ends before 21000, the sixth overlaps it.
  ASSERT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(sink.frames[0], test::Mp2Frame(6));
  // This is 19,800, ahead of the picture at 21,000: the overlapping frame is kept whole, with its
  // own time.
  EXPECT_EQ(sink.framePts[0], 9000 + 5 * test::kMp2FrameTicks);
  EXPECT_EQ(sink.frames[2], test::Mp2Frame(8));
}

// Video sets no time base, so even End does not bring a Begin.
TEST(StreamDemultiplexerTest, ARecordingWithoutAudioWritesItsVideoAlone) {
  SinkRecorder sink;
  StreamDemultiplexer demultiplexer(sink);
  Feed(demultiplexer, test::PvaPacket(1, 0x10, Concat({Bytes{0, 0, 0, 0}, test::CodedPicture(0, 1, true)})));
  demultiplexer.End();
  EXPECT_EQ(sink.begun, 0) << "no time base: nothing is written, as in the program stream";
}

// With no first picture to trim against, all three frames stay, and Begin comes although the set
// has no video.
TEST(StreamDemultiplexerTest, ARecordingWithoutVideoWritesItsAudioAlone) {
  SinkRecorder sink;
  StreamDemultiplexer demultiplexer(sink);
  Feed(demultiplexer, Audio(1000000, {1, 2, 3}));
  demultiplexer.End();
  EXPECT_EQ(sink.begun, 1);
  EXPECT_FALSE(sink.hasVideo);
  EXPECT_EQ(sink.frames.size(), 3u);
}

} // namespace
} // namespace korvane::streams
