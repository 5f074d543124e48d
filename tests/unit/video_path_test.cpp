#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"
#include "support/pva_muxer_inspector.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Pattern;
using test::VideoPacket;
using test::VideoPacketWithPts;

constexpr std::int64_t k2Pow32 = std::int64_t{1} << 32;
constexpr std::int64_t k2Pow33 = std::int64_t{1} << 33;

struct EmittedPes {
  bool hasPts;
  std::size_t payload;
  bool operator==(const EmittedPes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const EmittedPes& pes) {
  return os << (pes.hasPts ? "PTS+" : "") << pes.payload;
}

struct CuttingCase {
  const char* name;
  std::vector<Bytes> packets;
  std::vector<EmittedPes> emitted;
  std::size_t pending;
  Bytes video; // payloads in order, then what is pending
  bool waitsForTimeStamp = false;
};

class VideoCuttingTest : public ::testing::TestWithParam<CuttingCase> {};

// Every video PES packet goes to m_out with stream id E0 and the fed time
// stamp (the time base is 0 here), no DTS; the rest waits at the front of m_video.
TEST_P(VideoCuttingTest, CutsPesPacketsAndKeepsTheRestPending) {
  const CuttingCase& c = GetParam();
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  inspect.FixTimeBase(0, 9000);
  for (const Bytes& packet : c.packets)
    EXPECT_EQ(driver.Feed(packet), 0);
  EXPECT_TRUE(driver.output.empty());

  std::string error;
  const std::vector<test::PesPacket> pes = test::WalkPesPackets(inspect.placed(), error);
  ASSERT_EQ(error, "");
  std::vector<EmittedPes> emitted;
  Bytes video;
  for (const test::PesPacket& p : pes) {
    EXPECT_EQ(p.streamId, 0xE0);
    EXPECT_EQ(p.dts, -1);
    if (p.pts >= 0) {
      EXPECT_EQ(p.pts, 9000);
    }
    emitted.push_back({p.pts >= 0, p.payload.size()});
    video.insert(video.end(), p.payload.begin(), p.payload.end());
  }
  EXPECT_EQ(emitted, c.emitted);
  const Bytes pending = inspect.pendingVideo();
  EXPECT_EQ(pending.size(), c.pending);
  EXPECT_TRUE(inspect.pendingAtFront() || pending.empty());
  video.insert(video.end(), pending.begin(), pending.end());
  EXPECT_EQ(video, c.video);
  EXPECT_EQ(inspect.waitVideoPts(), c.waitsForTimeStamp);
}

const Bytes kD100 = Pattern(100, 1);
const Bytes kD1000 = Pattern(1000, 2);
const Bytes kD1500 = Pattern(1500, 3);
const Bytes kD548 = Pattern(548, 4);
const Bytes kD5000 = Pattern(5000, 5);

// A time-stamped packet without data, then data without a time stamp: that
// data is pending.
std::vector<Bytes> Pending(const Bytes& data) { return {VideoPacketWithPts(9000, 0, {}), VideoPacket(data)}; }

std::vector<Bytes> Then(std::vector<Bytes> packets, const Bytes& next) {
  packets.push_back(next);
  return packets;
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoCuttingTest,
                         ::testing::Values(CuttingCase{"FirstTimeStampDropsPreBytesAndEarlierVideo",
                                                       {VideoPacket(kD100), VideoPacketWithPts(9000, 2, kD1000)},
                                                       {{true, 998}},
                                                       0,
                                                       test::Slice(kD1000, 2, 998)},
                                           CuttingCase{"PreBytesCloseTheDataBeforeTheTimeStamp",
                                                       Then(Pending(kD100), VideoPacketWithPts(9000, 2, kD5000)),
                                                       {{true, 0}, {false, 102}, {true, 2048}, {false, 2048}},
                                                       902,
                                                       test::Concat({kD100, kD5000})},
                                           CuttingCase{"MoreThan2048PendingGoOut",
                                                       Then(Pending(kD1000), VideoPacket(kD1500)),
                                                       {{true, 0}, {false, 2048}},
                                                       452,
                                                       test::Concat({kD1000, kD1500})},
                                           CuttingCase{"Exactly2048PendingWait",
                                                       Then(Pending(kD548), VideoPacket(kD1500)),
                                                       {{true, 0}},
                                                       2048,
                                                       test::Concat({kD548, kD1500})},
                                           CuttingCase{"FlushCarries2048AndThreePreBytes",
                                                       Then(Then(Pending(kD548), VideoPacket(kD1500)),
                                                            VideoPacketWithPts(9000, 3, Pattern(10, 6))),
                                                       {{true, 0}, {false, 2051}, {true, 7}},
                                                       0,
                                                       test::Concat({kD548, kD1500, Pattern(10, 6)})},
                                           CuttingCase{"TimeStampAndPreBytesOnly",
                                                       Then(Pending(kD100), VideoPacketWithPts(9000, 3, Pattern(3, 7))),
                                                       {{true, 0}, {false, 103}, {true, 0}},
                                                       0,
                                                       test::Concat({kD100, Pattern(3, 7)})},
                                           CuttingCase{"PreBytesBitsWithoutTimeStampAreData",
                                                       Then(Pending(kD100), test::PvaPacket(1, 0x03, kD100)),
                                                       {{true, 0}},
                                                       200,
                                                       test::Concat({kD100, kD100})},
                                           // A time-stamp field or pre-bytes cut short: the packet is dropped whole.
                                           CuttingCase{"ShortTimeStampPacketChangesNothing",
                                                       Then(Pending(kD100), test::PvaPacket(1, 0x13, Pattern(6))),
                                                       {{true, 0}},
                                                       100,
                                                       kD100},
                                           CuttingCase{"ShortFirstTimeStampPacketKeepsWaiting",
                                                       {test::PvaPacket(1, 0x12, Pattern(5)), VideoPacket(kD100)},
                                                       {},
                                                       0,
                                                       {},
                                                       true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(VideoPathTest, DropsEverythingBeforeTheTimeBase) {
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  for (const Bytes& packet : {VideoPacketWithPts(9000, 0, kD1000), VideoPacket(kD1000)}) {
    EXPECT_EQ(driver.Feed(packet), 0);
    EXPECT_EQ(driver.lastOut, nullptr);
  }
  EXPECT_TRUE(inspect.placed().empty());
  EXPECT_TRUE(inspect.pendingVideo().empty());
  EXPECT_TRUE(inspect.waitVideoPts());
}

struct TimeStampCase {
  const char* name;
  std::int64_t timeOffset;
  std::int64_t lastAudioPts;
  std::uint32_t field;
  std::int64_t pts;
};

class VideoTimeStampTest : public ::testing::TestWithParam<TimeStampCase> {};

TEST_P(VideoTimeStampTest, RebasesAndSuppliesBit32) {
  const TimeStampCase& c = GetParam();
  test::MuxerDriver driver;
  PvaMuxerInspector inspect{driver.muxer};
  inspect.FixTimeBase(c.timeOffset, c.lastAudioPts);
  driver.Feed(VideoPacketWithPts(c.field, 0, kD100));
  std::string error;
  const auto pes = test::WalkPesPackets(inspect.placed(), error);
  ASSERT_EQ(pes.size(), 1u) << error;
  EXPECT_EQ(pes[0].pts, c.pts);
}

// d = latest audio PTS - rebased 32-bit value; bit 32 is set when |d| >= 2^31.
INSTANTIATE_TEST_SUITE_P(Cases, VideoTimeStampTest,
                         ::testing::Values(TimeStampCase{"Rebased", 1000000, 99000, 1090000, 90000},
                                           TimeStampCase{"BeforeTheTimeOrigin", 1000000, 99000, 997000, k2Pow33 - 3000},
                                           TimeStampCase{"FieldWrappedPast2Pow32", 1000000, k2Pow32 + 500, 1000200,
                                                         k2Pow32 + 200},
                                           TimeStampCase{"DJustAboveMinusHalf", 0, 0, 0x7FFFFFFF, 0x7FFFFFFF},
                                           TimeStampCase{"DAtMinusHalf", 0, 0, 0x80000000, k2Pow32 + 0x80000000},
                                           TimeStampCase{"DJustBelowHalf", 0, 0x7FFFFFFF, 0, 0},
                                           TimeStampCase{"DAtHalf", 0, 0x80000000, 0, k2Pow32}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane
