#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"
#include "support/pva_muxer_inspector.h"

namespace korvane {
namespace {

using test::AudioContinuation;
using test::AudioPackets;
using test::AudioPes;
using test::AudioPesWithoutPts;
using test::AudioStart;
using test::Bytes;
using test::Concat;
using test::Pattern;
using test::Slice;
using test::VideoPacketWithPts;

constexpr std::int64_t k2Pow33 = std::int64_t{1} << 33;

bool IsAudio(std::uint8_t streamId) { return streamId >= 0xC0 && streamId < 0xE0; }

// "AVV|A": per pack, its PES packets in order, audio A and video V.
std::string Layout(const test::ProgramStream& stream) {
  std::string layout;
  for (const test::Pack& pack : stream.packs) {
    if (!layout.empty())
      layout += '|';
    for (const test::PesPacket& pes : pack.pes)
      layout += IsAudio(pes.streamId) ? 'A' : pes.streamId == 0xE0 ? 'V' : '?';
  }
  return layout;
}

std::vector<Bytes> AudioWholes(const test::ProgramStream& stream) {
  std::vector<Bytes> audio;
  for (const test::Pack& pack : stream.packs)
    for (const test::PesPacket& pes : pack.pes)
      if (IsAudio(pes.streamId))
        audio.push_back(pes.whole);
  return audio;
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0x00); }

// The first audio PTS is 9000 in these streams, so the time base is 0 and the
// audio PES packets come out byte for byte as they went in.
const Bytes kA = AudioPes(9000, Pattern(3000, 1));
const Bytes kS = AudioPes(9000, Pattern(200, 6));
const Bytes kB = AudioPes(12000, Pattern(200, 2));
const Bytes kC = AudioPes(15000, Pattern(200, 3));
const Bytes kN = AudioPesWithoutPts(Pattern(300, 4));
const Bytes kN2 = AudioPesWithoutPts(Pattern(40, 5));
Bytes Video(std::uint32_t pts) { return VideoPacketWithPts(pts, 0, Pattern(500, 9)); }

std::vector<Bytes> Packets(std::initializer_list<std::vector<Bytes>> groups) {
  std::vector<Bytes> all;
  for (const auto& group : groups)
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

struct StreamCase {
  const char* name;
  std::vector<Bytes> packets;
  std::string layout;
  std::vector<Bytes> audio;
  std::vector<std::int64_t> scrs;
};

class AudioStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AudioStreamTest, KeepsEveryAudioPesPacketWholeInItsPlace) {
  const StreamCase& c = GetParam();
  const test::ProgramStream stream = test::WalkProgramStream(test::MuxerDriver::Convert(c.packets));
  ASSERT_EQ(stream.error, "");
  EXPECT_EQ(Layout(stream), c.layout);
  EXPECT_EQ(AudioWholes(stream), c.audio);
  std::vector<std::int64_t> scrs;
  for (const test::Pack& pack : stream.packs)
    scrs.push_back(pack.scr);
  EXPECT_EQ(scrs, c.scrs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioStreamTest,
    ::testing::Values(
        StreamCase{"SplitPesStaysAheadOfTheVideoBetweenItsParts",
                   Packets({{AudioStart(Slice(kA, 0, 1000)), Video(9000)},
                            {AudioContinuation(Slice(kA, 1000, 1000)), Video(10000)},
                            {AudioContinuation(Slice(kA, 2000, kA.size() - 2000)), Video(11000), AudioStart(kB)}}),
                   "AVVV|A",
                   {kA, kB},
                   {0, 3000}},
        StreamCase{"SplitPesInALaterPack",
                   Packets({{AudioStart(kA), Video(9000)}, AudioPackets(kB, 100, 60), {Video(10000), AudioStart(kC)}}),
                   "AV|AV|A",
                   {kA, kB, kC},
                   {0, 3000, 6000}},
        StreamCase{"PesWithoutPtsGoesWhereItsFirstBytesArrive",
                   Packets({{AudioStart(kA), Video(9000)}, AudioPackets(kN, 100, 100), {Video(10000), AudioStart(kB)}}),
                   "AVAV|A",
                   {kA, kN, kB},
                   {0, 3000}},
        StreamCase{"IncompletePesClosedByTheNextPts",
                   {AudioStart(Slice(kA, 0, 500)), Video(9000), AudioStart(kB), AudioContinuation(Slice(kA, 500, 100))},
                   "AV|A",
                   {Concat({Slice(kA, 0, 500), Zeros(kA.size() - 500)}), kB},
                   {0, 3000}},
        StreamCase{"IncompletePesFollowedByAPesWithoutPts",
                   {AudioStart(kA), AudioStart(Slice(kN, 0, 50)), Video(9000), AudioStart(kN2), AudioStart(kB)},
                   "AAVA|A",
                   {kA, Concat({Slice(kN, 0, 50), Zeros(kN.size() - 50)}), kN2, kB},
                   {0, 3000}},
        StreamCase{"IncompletePesAtTheEnd",
                   {AudioStart(kA), Video(9000), AudioStart(Slice(kB, 0, 20))},
                   "AV|A",
                   {kA, Concat({Slice(kB, 0, 20), Zeros(kB.size() - 20)})},
                   {0, 3000}},
        // The slot lies where the previous pack's bytes were: none of them stays.
        StreamCase{"IncompleteSlotOverAnEarlierPack",
                   {AudioStart(kA), VideoPacketWithPts(9000, 0, Pattern(6000, 1)), AudioStart(kB),
                    AudioStart(Slice(kN, 0, 50))},
                   "AVV|AAV",
                   {kA, kB, Concat({Slice(kN, 0, 50), Zeros(kN.size() - 50)})},
                   {0, 3000}},
        StreamCase{"SurplusOfAContinuationIsDropped",
                   {AudioStart(Slice(kS, 0, 60)),
                    AudioContinuation(Concat({Slice(kS, 60, kS.size() - 60), Pattern(30)})),
                    AudioContinuation(Pattern(30)), Video(9000), AudioStart(kB)},
                   "AV|A",
                   {kS, kB},
                   {0, 3000}},
        StreamCase{"StartPayloadLongerThanItsPesPacket",
                   {AudioStart(Concat({kA, Pattern(70)})), Video(9000), AudioStart(kB)},
                   "AV|A",
                   {kA, kB},
                   {0, 3000}},
        StreamCase{"NothingBeforeTheTimeBase",
                   {AudioContinuation(Pattern(100)), AudioStart(kN), AudioStart(AudioPes(1, Pattern(10), 0xBD)),
                    Video(5000), AudioStart(kA), Video(9000)},
                   "AV",
                   {kA},
                   {0}},
        StreamCase{"PrivateStream1YieldsNothing",
                   {AudioStart(AudioPes(9000, Pattern(10), 0xBD)), Video(9000),
                    AudioStart(AudioPes(12000, Pattern(10), 0xBD))},
                   "",
                   {},
                   {}},
        StreamCase{"StreamIdC1Passes",
                   {AudioStart(AudioPes(9000, Pattern(10), 0xC1)), Video(9000),
                    AudioStart(AudioPes(12000, Pattern(10), 0xC1))},
                   "AV|A",
                   {AudioPes(9000, Pattern(10), 0xC1), AudioPes(12000, Pattern(10), 0xC1)},
                   {0, 3000}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeBaseCase {
  const char* name;
  std::int64_t firstPts;
  std::int64_t timeOffset;
  std::int64_t laterPts;
  std::int64_t laterRebased;
};

class TimeBaseTest : public ::testing::TestWithParam<TimeBaseCase> {};

// The first audio PTS fixes the time base at 9000 and opens the first pack:
// its header (SCR 0, program_mux_rate 10000) and the system header are staged
// in front of the PES packet, whose whole slot is reserved at once.
TEST_P(TimeBaseTest, FirstAudioPtsBecomes9000) {
  const TimeBaseCase& c = GetParam();
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  const Bytes pes = AudioPes(c.firstPts, Pattern(1000));
  EXPECT_EQ(driver.Feed(AudioStart(Slice(pes, 0, 400))), 0);

  EXPECT_EQ(inspect.timeOffset(), c.timeOffset);
  EXPECT_EQ(inspect.lastAudioPts(), 9000);
  EXPECT_FALSE(inspect.firstPack());
  const Bytes rewritten = Slice(driver.lastPacket, 8, 400);
  EXPECT_EQ(rewritten, Slice(AudioPes(9000, Pattern(1000)), 0, 400));
  EXPECT_EQ(inspect.staged(), Concat({test::kFirstPackHeader, test::ExpectedSystemHeader(), rewritten}));
  EXPECT_EQ(inspect.slotOffset(), 0u);
  EXPECT_EQ(inspect.placed().size(), 32 + pes.size());
  EXPECT_EQ(inspect.pesRemaining(), pes.size() - 400);

  driver.Feed(AudioStart(AudioPes(c.laterPts, Pattern(10))));
  EXPECT_EQ(inspect.lastAudioPts(), c.laterRebased);
  EXPECT_EQ(CPvaMuxer::ReadPts(driver.lastPacket.data() + 8, 14), c.laterRebased);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeBaseTest,
                         ::testing::Values(TimeBaseCase{"Pts1000000", 1000000, 991000, 1002160, 11160},
                                           TimeBaseCase{"Pts5000", 5000, k2Pow33 - 4000, 4000, 8000},
                                           TimeBaseCase{"LaterPtsBelowTheOffsetWraps", 1000000, 991000, 500,
                                                        k2Pow33 - 990500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second audio PTS hands back the first pack whole: its header keeps SCR 0
// and gets the rate of its bytes over the 2160 ticks to the next pack's SCR.
TEST(AudioPackTest, SecondAudioPtsHandsBackTheFirstPack) {
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  driver.Feed(AudioStart(AudioPes(1000000, Pattern(100))));
  driver.Feed(VideoPacketWithPts(1000500, 0, Pattern(300)));
  const Bytes second = AudioPes(1002160, Pattern(100, 7));
  const std::int32_t count = driver.Feed(AudioStart(second));

  const Bytes firstPes = AudioPes(9000, Pattern(100));
  Bytes videoPes(14);
  CPvaMuxer::WritePesHeader(videoPes.data(), 0xE0, 300, 9500, -1);
  videoPes = Concat({videoPes, Pattern(300)});
  ASSERT_EQ(count, static_cast<std::int32_t>(14 + 18 + firstPes.size() + videoPes.size()));
  EXPECT_EQ(driver.lastOut, inspect.outBegin());
  const test::ProgramStream stream = test::WalkProgramStream(Concat({driver.lastAnswer, test::kProgramEndCode}));
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.packs.size(), 1u);
  EXPECT_EQ(stream.packs[0].scr, 0);
  EXPECT_EQ(stream.packs[0].muxRate, ((count * 8 * 90000 / 2160) / 8 + 25) / 50);
  EXPECT_EQ(Slice(driver.lastAnswer, 32, count - 32), Concat({firstPes, videoPes}));

  driver.End();
  const test::ProgramStream all = test::WalkProgramStream(driver.output);
  ASSERT_EQ(all.error, "");
  ASSERT_EQ(all.packs.size(), 2u);
  EXPECT_EQ(all.packs[1].scr, 2160);
  EXPECT_EQ(all.packs[1].pes[0].whole, AudioPes(11160, Pattern(100, 7)));
}

struct SpanCase {
  const char* name;
  std::int64_t secondPts;
  std::int64_t span; // 0: no span, program_mux_rate 10000
};

class PackRateTest : public ::testing::TestWithParam<SpanCase> {};

// program_mux_rate of a closed pack: its bytes over the span between its SCR
// and the next pack's SCR, modulo 2^33.
TEST_P(PackRateTest, ComesFromTheSpanToTheNextPack) {
  const SpanCase& c = GetParam();
  test::MuxerDriver driver;
  driver.Feed(AudioStart(AudioPes(9000, Pattern(2000))));
  const std::int64_t count = driver.Feed(AudioStart(AudioPes(c.secondPts, Pattern(10))));
  const test::ProgramStream stream = test::WalkProgramStream(Concat({driver.lastAnswer, test::kProgramEndCode}));
  ASSERT_EQ(stream.error, "");
  const std::uint32_t bitRate = c.span ? static_cast<std::uint32_t>(count * 8 * 90000 / c.span) : 4000000;
  EXPECT_EQ(stream.packs.at(0).muxRate, ((bitRate / 8 + 25) / 50) & 0x3FFFFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackRateTest,
                         ::testing::Values(SpanCase{"OneSecond", 99000, 90000}, SpanCase{"OneTick", 9001, 1},
                                           SpanCase{"NoSpan", 9000, 0},
                                           SpanCase{"BackwardsWrapsModulo2Pow33", 8000, k2Pow33 - 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// PES_packet_length 65535: the slot plus the staged headers exceed the
// staging area, and the packet still comes out whole, in a first and a later pack.
TEST(AudioPackTest, LargestPesPacketComesOutWhole) {
  const Bytes first = AudioPes(9000, Pattern(65535 - 8, 1));
  const Bytes later = AudioPes(12000, Pattern(65535 - 8, 2));
  ASSERT_EQ(first.size(), 65541u);
  const Bytes output = test::MuxerDriver::Convert(
      Packets({AudioPackets(first, 6136, 6136), {Video(9000)}, AudioPackets(later, 6136, 6136), {Video(10000)}}));
  const test::ProgramStream stream = test::WalkProgramStream(output);
  ASSERT_EQ(stream.error, "");
  EXPECT_EQ(Layout(stream), "AV|AV");
  EXPECT_EQ(AudioWholes(stream), (std::vector<Bytes>{first, later}));
}

} // namespace
} // namespace korvane
