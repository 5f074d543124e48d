/*
 * Drives the muxer packet by packet and checks what each call hands back and what stays inside.
 * Audio opens a pack, and video is placed into it; the pack is handed back when a later audio PTS
 * arrives, when too much has gathered, or at the end of the stream. An inspector looks at the
 * muxer's buffers where the output does not show them, and long outputs are taken apart as a
 * program stream. Ending a stream also readies the muxer for the next one, with a new time base.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/program_stream_headers.h"
#include "pva/pva_packet.h"
#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"
#include "support/pva_muxer_inspector.h"

namespace korvane {
namespace {

using test::AudioContinuation;
using test::AudioPes;
using test::AudioPesWithoutPts;
using test::AudioStart;
using test::Bytes;
using test::Concat;
using test::Pattern;
using test::Slice;
using test::VideoPacket;
using test::VideoPacketWithPts;

// A complete audio PES packet. Its PTS of 9000 is the time to which the first audio PTS of a
// stream is moved, so behind kA the time offset is 0 and other stamps come out as they went in.
const Bytes kA = AudioPes(9000, Pattern(1000, 1));

struct IgnoredCase {
  const char* name;
  Bytes packet;
  std::int32_t length; // -1: the packet's size
  bool outUntouched;   // else set to null
};

class IgnoredPacketTest : public ::testing::TestWithParam<IgnoredCase> {};

// A packet the converter cannot use yields 0 and changes nothing.
TEST_P(IgnoredPacketTest, YieldsNothingAndChangesNothing) {
  const IgnoredCase& c = GetParam();
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  // An unfinished audio PES packet and some video go in first, so that a packet used by mistake
  // has something to change.
  driver.FeedAll({AudioStart(Slice(kA, 0, 100)), VideoPacketWithPts(9000, 0, Pattern(2100))});
  const Bytes placed = inspect.placed();
  const Bytes staged = inspect.staged();
  const Bytes pending = inspect.pendingVideo();

  Bytes packet = c.packet;
  // Starting from an address that is not null lets the test tell an out left alone from one set to
  // null. The cases with a length of 8 or 3, which leave no payload, expect it left alone; the
  // others expect null.
  std::uint8_t sentinel = 0;
  std::uint8_t* out = &sentinel;
  const std::int32_t length = c.length < 0 ? static_cast<std::int32_t>(packet.size()) : c.length;
  EXPECT_EQ(driver.muxer.ProcessPacket(packet.data(), length, out), 0);
  EXPECT_EQ(out, c.outUntouched ? &sentinel : nullptr);
  EXPECT_EQ(inspect.placed(), placed);
  EXPECT_EQ(inspect.staged(), staged);
  EXPECT_EQ(inspect.pendingVideo(), pending);
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoredPacketTest,
                         ::testing::Values(IgnoredCase{"ForeignStream", test::PvaPacket(3, 0x10, Pattern(100)), -1,
                                                       false},
                                           IgnoredCase{"StreamZero", test::PvaPacket(0, 0x00, Pattern(100)), -1, false},
                                           IgnoredCase{"HeaderOnly", VideoPacket(Pattern(100)), 8, true},
                                           IgnoredCase{"ShorterThanAHeader", VideoPacket(Pattern(100)), 3, true},
                                           IgnoredCase{"PayloadLargerThanAPacketBuffer",
                                                       VideoPacket(Pattern(PVA_MAX_PAYLOAD_SIZE + 1)), -1, false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(PacketDispatchTest, VideoYieldsNothingEvenWhenItAddsPesPackets) {
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  driver.Feed(AudioStart(kA));
  const std::size_t before = inspect.placed().size();
  // The complete audio packet has opened a pack for the video to go into. The answer is still 0,
  // because that pack stays open.
  EXPECT_EQ(driver.Feed(VideoPacketWithPts(9000, 0, Pattern(3000))), 0);
  EXPECT_EQ(driver.lastOut, nullptr);
  EXPECT_GT(inspect.placed().size(), before);
}

struct EndCase {
  const char* name;
  std::vector<Bytes> packets;
  Bytes expected; // everything handed back
};

class EndOfStreamTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfStreamTest, HandsBackTheOpenPackAndTheEndCode) {
  const EndCase& c = GetParam();
  test::MuxerDriver driver;
  driver.FeedAll(c.packets);
  // No case brings a second audio PTS that would close the pack, so nothing may come out before
  // the end of the stream.
  EXPECT_EQ(driver.output, Bytes{});
  driver.End();
  EXPECT_EQ(driver.output, c.expected);
}

// The 14 bytes are room for a header with a PTS. WritePesHeader returns the length it wrote, and
// the resize cuts the header to it, which matters for a pts of -1, where the time stamp is
// missing.
Bytes VideoPes(std::int64_t pts, const Bytes& data) {
  Bytes header(14);
  header.resize(static_cast<std::size_t>(
      codec::WritePesHeader(header.data(), 0xE0, static_cast<std::uint16_t>(data.size()), pts, -1)));
  return Concat({header, data});
}

// Without audio no pack is opened, so video alone yields just the end code. Of 2100 video bytes,
// 2048 go out with the time stamp and 52 without. An audio PES packet that stops after 300 bytes
// is filled with zeros to its full length, so that the packets behind it are still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfStreamTest,
    ::testing::Values(EndCase{"NothingOpen", {}, test::kProgramEndCode},
                      EndCase{"OnlyVideo",
                              {VideoPacketWithPts(9000, 0, Pattern(3000)), VideoPacket(Pattern(100))},
                              test::kProgramEndCode},
                      // The pending video goes out as one PES packet without time stamps.
                      EndCase{"SingleAudioPesAndVideo",
                              {AudioStart(kA), VideoPacketWithPts(9500, 0, Pattern(2100))},
                              Concat({test::kFirstPackHeader, test::ExpectedSystemHeader(), kA,
                                      VideoPes(9500, Pattern(2048)), VideoPes(-1, Slice(Pattern(2100), 2048, 52)),
                                      test::kProgramEndCode})},
                      EndCase{"IncompleteFirstAudioPes",
                              {AudioStart(Slice(kA, 0, 300))},
                              Concat({test::kFirstPackHeader, test::ExpectedSystemHeader(), Slice(kA, 0, 300),
                                      Bytes(kA.size() - 300, 0x00), test::kProgramEndCode})}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Each end of stream answers on its own; after one, a new stream begins with
// a time base of its own.
TEST(PacketDispatchTest, EndOfStreamStartsANewStream) {
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  driver.Feed(AudioStart(kA));
  // The sum is 14 bytes of pack header, 18 of system header, the audio packet and 4 of end code.
  // With nothing open, a further end answers with those last 4 alone.
  EXPECT_EQ(driver.End(), static_cast<std::int32_t>(14 + 18 + kA.size() + 4));
  EXPECT_EQ(driver.lastOut, inspect.outBegin());
  EXPECT_EQ(driver.End(), 4);
  EXPECT_EQ(driver.lastAnswer, test::kProgramEndCode);
  EXPECT_EQ(driver.End(), 4);
  EXPECT_EQ(driver.lastAnswer, test::kProgramEndCode);
  EXPECT_TRUE(inspect.firstPack());

  driver.output.clear();
  driver.Feed(AudioStart(AudioPes(500000, Pattern(1000, 1))));
  // 500000 - 491000 = 9000, the PTS of kA. With the same payload as well, the new stream's output
  // must equal that of kA byte for byte.
  EXPECT_EQ(inspect.timeOffset(), 491000);
  driver.End();
  EXPECT_EQ(driver.output, Concat({test::kFirstPackHeader, test::ExpectedSystemHeader(), kA, test::kProgramEndCode}));
}

// A long stretch of video without an audio PTS is handed back in packs that
// keep the SCR; nothing is lost, nothing outgrows the output buffer.
class LongVideoStretchTest : public ::testing::TestWithParam<bool> {};

TEST_P(LongVideoStretchTest, GoesOutInPacksWithTheSameScr) {
  const bool audioIncomplete = GetParam();
  test::MuxerDriver driver;
  driver.Feed(AudioStart(audioIncomplete ? Slice(kA, 0, 200) : kA));
  Bytes video;
  int handedBack = 0;
  for (int i = 0; i < 400; ++i) {
    // Both kinds of packet fill the payload to its largest size: a PTS takes four bytes ahead of
    // the data, so packets without one carry four more bytes of pattern, which are added to the
    // expected video too.
    const Bytes data = Pattern(PVA_MAX_PAYLOAD_SIZE - 4, static_cast<std::uint8_t>(i));
    const std::int32_t count =
        driver.Feed(i % 10 == 0 ? VideoPacketWithPts(static_cast<std::uint32_t>(9000 + 90 * i), 0, data)
                                : VideoPacket(Concat({data, Pattern(4)})));
    video = Concat({video, data, i % 10 == 0 ? Bytes{} : Pattern(4)});
    if (count > 0) {
      ++handedBack;
      EXPECT_LE(count, static_cast<std::int32_t>(PvaMuxer::kOutputBufferSize));
    }
  }
  // These bytes come after the pack with their PES packet has gone out, so they must not appear in
  // the output. If just 200 bytes had arrived by then, zeros stand for the rest; if the packet was
  // complete, nothing is added to it.
  driver.Feed(AudioContinuation(Slice(kA, 200, kA.size() - 200)));
  driver.End();
  EXPECT_GE(handedBack, 2);

  const test::ProgramStream stream = test::WalkProgramStream(driver.output);
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.packs.size(), static_cast<std::size_t>(handedBack + 1));
  for (const test::Pack& pack : stream.packs) {
    EXPECT_EQ(pack.scr, 0);
    EXPECT_EQ(pack.muxRate, 10000u);
  }
  EXPECT_EQ(stream.Payloads(0xE0), video);
  const Bytes audio = audioIncomplete ? Concat({Slice(kA, 0, 200), Bytes(kA.size() - 200, 0)}) : kA;
  ASSERT_EQ(stream.Pes(0xC0).size(), 1u);
  EXPECT_EQ(stream.Pes(0xC0)[0].whole, audio);
}

INSTANTIATE_TEST_SUITE_P(AudioPesComplete, LongVideoStretchTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(AudioPesIncomplete, LongVideoStretchTest, ::testing::Values(true));

// 1.6 MB of audio PES packets without a PTS, each over two PVA packets, after
// a single audio PTS: nearly twice what the output buffer holds. They are
// handed back in packs that keep the SCR, each PES packet whole and in order.
TEST(LongAudioStretchTest, AudioWithoutPtsGoesOutInPacksWithTheSameScr) {
  test::MuxerDriver driver;
  driver.Feed(AudioStart(kA));
  std::vector<Bytes> audio{kA};
  int handedBack = 0;
  for (int i = 0; i < 400; ++i) {
    const Bytes pes = AudioPesWithoutPts(Pattern(4000, static_cast<std::uint8_t>(i)));
    audio.push_back(pes);
    for (const Bytes& packet : test::AudioPackets(pes, 1500, 3000)) {
      const std::int32_t count = driver.Feed(packet);
      if (count > 0) {
        ++handedBack;
        EXPECT_LE(count, static_cast<std::int32_t>(PvaMuxer::kOutputBufferSize));
      }
    }
  }
  // This PTS lies 3000 ticks after the first, so the last pack has an SCR of 3000. The feed below
  // closes the pack before it, and its answer is not added to handedBack.
  const Bytes next = AudioPes(12000, Pattern(100, 2));
  driver.Feed(AudioStart(next));
  audio.push_back(next);
  driver.End();
  EXPECT_GE(handedBack, 2);

  const test::ProgramStream stream = test::WalkProgramStream(driver.output);
  ASSERT_EQ(stream.error, "");
  // The crowded packs, the one the next PTS closes, and the one the end closes.
  ASSERT_EQ(stream.packs.size(), static_cast<std::size_t>(handedBack + 2));
  std::vector<Bytes> wholes;
  for (const test::Pack& pack : stream.packs) {
    // The last pack is recognised by its address, which works because the loop takes the packs by
    // reference; with copies the comparison would never hold.
    EXPECT_EQ(pack.scr, &pack == &stream.packs.back() ? 3000 : 0);
    for (const test::PesPacket& pes : pack.pes)
      wholes.push_back(pes.whole);
  }
  EXPECT_EQ(wholes, audio);
}

} // namespace
} // namespace korvane
