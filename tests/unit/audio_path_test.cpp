#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/program_stream_headers.h"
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
    [](const auto& instance) { return std::string(instance.param.name); });

struct TailCase {
  const char* name;
  std::size_t tail;      // bytes of the PES packet that come after its first PVA packet
  std::size_t pieceSize; // in continuations of at most this many bytes
  bool videoBetween;     // a video packet between the first piece and the tail
};

class SplitAudioTailTest : public ::testing::TestWithParam<TailCase> {};

// The last bytes of an audio PES packet arrive in later PVA packets: in the
// first pack, and in a pack opened by the call that handed the previous pack
// back, whose slot moves to the front of the output buffer once the caller is
// done with that pack. A tail of one or two bytes is the narrowest case.
TEST_P(SplitAudioTailTest, PesPacketComesOutWholeBehindItsPackHeader) {
  const TailCase& c = GetParam();
  const auto split = [&c](const Bytes& pes, std::uint32_t videoPts) {
    std::vector<Bytes> packets = AudioPackets(pes, pes.size() - c.tail, c.pieceSize);
    if (c.videoBetween)
      packets.insert(packets.begin() + 1, Video(videoPts));
    return packets;
  };
  const Bytes first = AudioPes(9000, Pattern(700, 1));
  const Bytes later = AudioPes(12000, Pattern(500, 2));
  const test::ProgramStream stream = test::WalkProgramStream(test::MuxerDriver::Convert(
      Packets({split(first, 9000), {Video(9500)}, split(later, 12000), {Video(12500), AudioStart(kC)}})));
  ASSERT_EQ(stream.error, "");
  EXPECT_EQ(Layout(stream), c.videoBetween ? "AVV|AVV|A" : "AV|AV|A");
  EXPECT_EQ(AudioWholes(stream), (std::vector<Bytes>{first, later, kC}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitAudioTailTest,
                         ::testing::Values(TailCase{"OneByte", 1, 1, false}, TailCase{"OneByteAfterVideo", 1, 1, true},
                                           TailCase{"TwoBytes", 2, 2, false},
                                           TailCase{"TwoBytesAfterVideo", 2, 2, true},
                                           TailCase{"TwoPiecesOfOneByte", 2, 1, true},
                                           TailCase{"ThreeBytes", 3, 3, false},
                                           TailCase{"ThreePiecesOf150Bytes", 450, 150, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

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
  EXPECT_EQ(codec::ReadPts(driver.lastPacket.data() + 8, 14), c.laterRebased);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeBaseTest,
                         ::testing::Values(TimeBaseCase{"Pts1000000", 1000000, 991000, 1002160, 11160},
                                           TimeBaseCase{"Pts5000", 5000, k2Pow33 - 4000, 4000, 8000},
                                           TimeBaseCase{"LaterPtsBelowTheOffsetWraps", 1000000, 991000, 500,
                                                        k2Pow33 - 990500}),
                         [](const auto& instance) { return std::string(instance.param.name); });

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
  codec::WritePesHeader(videoPes.data(), 0xE0, 300, 9500, -1);
  videoPes = Concat({videoPes, Pattern(300)});
  ASSERT_EQ(count, static_cast<std::int32_t>(14 + 18 + firstPes.size() + videoPes.size()));
  EXPECT_EQ(driver.lastOut, inspect.outBegin());
  const test::ProgramStream stream = test::WalkProgramStream(Concat({driver.lastAnswer, test::kProgramEndCode}));
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.packs.size(), 1u);
  EXPECT_EQ(stream.packs[0].scr, 0);
  EXPECT_EQ(stream.packs[0].muxRate, 383u) << "460 bytes in 2160 ticks: 19166 bytes/s";
  EXPECT_EQ(Slice(driver.lastAnswer, 32, static_cast<std::size_t>(count - 32)), Concat({firstPes, videoPes}));

  driver.End();
  const test::ProgramStream all = test::WalkProgramStream(driver.output);
  ASSERT_EQ(all.error, "");
  ASSERT_EQ(all.packs.size(), 2u);
  EXPECT_EQ(all.packs[1].scr, 2160);
  EXPECT_EQ(all.packs[1].pes[0].whole, AudioPes(11160, Pattern(100, 7)));
}

struct PackRateCase {
  const char* name;
  std::size_t audioBytes; // behind the first PES header; the pack holds 46 bytes more
  std::int64_t secondPts; // the first is 9000: the span is secondPts - 9000, modulo 2^33
  std::uint32_t muxRate;  // expected, in units of 50 bytes per second
};

class PackRateTest : public ::testing::TestWithParam<PackRateCase> {};

// program_mux_rate of a closed pack: its bytes over the span between its SCR
// and the next pack's SCR. Packs of real recordings hold tens of kilobytes, so
// count * 8 * 90000 needs more than 32 bits.
TEST_P(PackRateTest, ComesFromTheSpanToTheNextPack) {
  const PackRateCase& c = GetParam();
  test::MuxerDriver driver;
  driver.FeedAll(AudioPackets(AudioPes(9000, Pattern(c.audioBytes)), 6136, 6136));
  const std::int32_t count = driver.Feed(AudioStart(AudioPes(c.secondPts, Pattern(10))));
  ASSERT_EQ(count, static_cast<std::int32_t>(46 + c.audioBytes));
  const test::ProgramStream stream = test::WalkProgramStream(Concat({driver.lastAnswer, test::kProgramEndCode}));
  ASSERT_EQ(stream.error, "");
  EXPECT_EQ(stream.packs.at(0).muxRate, c.muxRate);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackRateTest,
                         ::testing::Values(
                             // 2046 bytes in one second: 2046 bytes/s, rounded to 41 units.
                             PackRateCase{"SmallPackOverOneSecond", 2000, 99000, 41},
                             // 10240 bytes in 2160 ticks: 3413333 bit/s, 426666 bytes/s, 8533 units.
                             PackRateCase{"TenKilobytesOverAnAudioFrame", 10194, 11160, 8533},
                             // 30046 bytes in 2160 ticks: 1251916 bytes/s, 25038 units.
                             PackRateCase{"ThirtyKilobytesOverAnAudioFrame", 30000, 11160, 25038},
                             // 60046 bytes in one second: 1201 units.
                             PackRateCase{"SixtyKilobytesOverOneSecond", 60000, 99000, 1201},
                             // 2046 * 720000 bit/s over one tick: 184140000 bytes/s, 3682800 units.
                             PackRateCase{"OneTick", 2000, 9001, 3682800},
                             // No span to divide by: the nominal 10000 units.
                             PackRateCase{"NoSpan", 2000, 9000, 10000},
                             // The span runs backwards and wraps to 2^33 - 1000 ticks: below one byte per second.
                             PackRateCase{"BackwardsWrapsModulo2Pow33", 10194, 8000, 0}),
                         [](const auto& instance) { return std::string(instance.param.name); });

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
