#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/time_line.h"

namespace korvane::timeline {
namespace {

constexpr std::int64_t k2pow32 = std::int64_t{1} << 32;
constexpr std::int64_t k2pow33 = std::int64_t{1} << 33;

// Audio PES PTS values (33 bits) and PVA video fields (32 bits) in file order,
// and what each becomes on the time line.
struct Step {
  bool audio;
  std::int64_t value;
  std::optional<std::int64_t> expected;
};

struct TimeLineCase {
  const char* name;
  std::vector<Step> steps;
};

class TimeLineTest : public ::testing::TestWithParam<TimeLineCase> {};

TEST_P(TimeLineTest, RebasesAsTheProgramStreamAndDoesNotWrap) {
  TimeLine line;
  for (const Step& step : GetParam().steps) {
    const std::optional<std::int64_t> got =
        step.audio ? line.Audio(step.value) : line.Video(static_cast<std::uint32_t>(step.value % k2pow32));
    EXPECT_EQ(got, step.expected) << (step.audio ? "audio " : "video ") << step.value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeLineTest,
    ::testing::Values(
        // The origin 9000 ticks before the first audio PTS; video rebased with it.
        TimeLineCase{"Origin", {{true, 1000000, 9000}, {false, 1090000, 99000}, {true, 1002160, 11160}}},
        // Video before the origin: the program stream's 2^33 - 11000 is -11000.
        TimeLineCase{"VideoBeforeTheOrigin", {{true, 1000000, 9000}, {false, 980000, -11000}}},
        TimeLineCase{"NoVideoBeforeTheTimeBase", {{false, 1090000, std::nullopt}, {true, 1000000, 9000}}},
        // A clock above 2^32: the 32-bit video field gets bit 32 back.
        TimeLineCase{"ClockAbove2pow32", {{true, 5000000000, 9000}, {false, 5000003600, 12600}}},
        // The video field wraps at 2^32 while audio goes on.
        TimeLineCase{"Across2pow32",
                     {{true, k2pow32 - 2000, 9000},
                      {false, k2pow32 - 1000, 10000},
                      {true, k2pow32 + 1600, 12600},
                      {false, k2pow32 + 1000, 12000},
                      {false, k2pow32 - 500, 10500}}},
        // Both wrap at 2^33: the time line goes on.
        TimeLineCase{"Across2pow33",
                     {{true, k2pow33 - 4500, 9000},
                      {false, k2pow33 - 1000, 12500},
                      {true, 1500, 15000},
                      {false, 3000, 16500},
                      {true, 3000000, 3013500}}},
        // A recording longer than the 33-bit clock: the time line goes past 2^33.
        TimeLineCase{"LongerThanTheClock",
                     {{true, 0, 9000},
                      {true, k2pow32 / 2, 9000 + k2pow32 / 2},
                      {true, k2pow32, 9000 + k2pow32},
                      {true, 3 * k2pow32 / 2, 9000 + 3 * k2pow32 / 2},
                      {true, k2pow33, 9000 + k2pow33},
                      {false, k2pow33 + 100, 9100 + k2pow33}}},
        // The program stream sets bit 32 at 2^31 away from audio, not before.
        TimeLineCase{"Bit32Boundary",
                     {{true, 9000, 9000},
                      {false, 9000 + 0x7FFFFFFFLL, 9000 + 0x7FFFFFFFLL},
                      {false, 9000 + 0x80000000LL, 9000 + 0x80000000LL - k2pow33 + k2pow32}}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace korvane::timeline

namespace korvane::timeline {
namespace {

// The two ways bit 32 of a video field comes back part only where the
// reference lies near the 2^33 wrap: the program stream's plain difference
// then sets bit 32, the nearest way round does not.
struct Bit32Case {
  const char* name;
  std::uint32_t low32;
  std::int64_t reference;
  std::int64_t asProgramStream;
  std::int64_t nearest;
};

class Bit32Test : public ::testing::TestWithParam<Bit32Case> {};

TEST_P(Bit32Test, GivesBackBit32) {
  const Bit32Case& c = GetParam();
  EXPECT_EQ(WithBit32AsProgramStream(c.low32, c.reference), c.asProgramStream);
  EXPECT_EQ(WithBit32Nearest(c.low32, c.reference), c.nearest);
}

constexpr std::int64_t k2pow31 = std::int64_t{1} << 31;

INSTANTIATE_TEST_SUITE_P(Table, Bit32Test,
                         ::testing::Values(Bit32Case{"Near", 1000, 5000, 1000, 1000},
                                           Bit32Case{"AboveBit32", 1000, kBit32 + 900, kBit32 + 1000, kBit32 + 1000},
                                           Bit32Case{"JustWithinHalf", 0, k2pow31 - 1, 0, 0},
                                           Bit32Case{"HalfAway", 0, k2pow31, kBit32, kBit32},
                                           Bit32Case{"AcrossTheWrap", 50, kClockModulus - 100, kBit32 + 50, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time stamps continued the shorter way round: no seam at 2^33, and a place
// looked up leaves the latest where it was.
TEST(UnwrappedClockTest, ContinuesAcross2pow33) {
  UnwrappedClock clock;
  clock.Start(kClockModulus - 10, 9000);
  EXPECT_EQ(clock.Place(5), 9015);
  EXPECT_EQ(clock.Advance(5), 9015);
  EXPECT_EQ(clock.Advance(kClockModulus - 20), 8990);
  EXPECT_EQ(clock.LatestStamp(), kClockModulus - 20);
  EXPECT_EQ(clock.Place(kClockModulus / 2 - 21), 8990 + kClockModulus / 2 - 1);
  EXPECT_EQ(clock.Place(kClockModulus / 2 - 20), 8990 - kClockModulus / 2) << "2^32 away counts backwards";
}

} // namespace
} // namespace korvane::timeline
