/*
 * Checks how the text of times, part lists and EDL files becomes ranges in 90 kHz ticks, and which
 * error a bad text gives. The parsers return a variant holding either the result or a
 * CutListError, so each test asserts the alternative before reading it. KeepingParts and
 * RemovingParts then turn parsed ranges into the sorted, merged list that Keeps looks up.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cutting/cut_list.h"

namespace korvane::cutting {
namespace {

constexpr std::int64_t kSecond = kTicksPerSecond;

// Only the leading field may pass 59, so 75:00 is 4500 s while 1:60 is refused. A single digit
// after a colon is accepted, three are not. One millisecond is 90 ticks, which makes .040 add
// 3600.
TEST(CutTime, TakesEachFormAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<std::int64_t> ticks;
  } cases[] = {
      {"0", 0},
      {"90", 90 * kSecond},
      {"4.5", 4 * kSecond + kSecond / 2},
      {"0.001", 90},
      {"1:05", 65 * kSecond},
      {"75:00", kSecond * 75 * 60},
      {"1:02:03.040", (3723 * kSecond) + (kSecond * 40 / 1000)},
      {"", std::nullopt},
      {"1:60", std::nullopt},    // seconds after a colon stay below 60
      {"1:60:00", std::nullopt}, // and so do minutes after hours
      {"1:5", 5 * kSecond + 60 * kSecond},
      {"1:005", std::nullopt},
      {"4.", std::nullopt},
      {".5", std::nullopt},
      {"4.1234", std::nullopt}, // a millisecond is the finest
      {"-3", std::nullopt},
      {"1e3", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"9999999999", std::nullopt}, // past any recording, and past what a 64-bit tick count holds safely
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseTime(c.text), c.ticks) << c.text;
}

TEST(CutParts, KeepingAndRemovingMergeOverlappingAndUnorderedParts) {
  // 1-2 and 2-3 merely touch and become 1-3; 7-10 overlaps 5-8 and gives 5-10. The four ranges as
  // given stay in asked.
  const auto parsed = ParseParts("5-8,1-2,7-10,2-3");
  ASSERT_TRUE(std::holds_alternative<std::vector<TimeRange>>(parsed));
  const auto& parts = std::get<std::vector<TimeRange>>(parsed);
  const CutList keeping = KeepingParts(parts);
  EXPECT_EQ(keeping.kept, (std::vector<TimeRange>{{1 * kSecond, 3 * kSecond}, {5 * kSecond, 10 * kSecond}}));
  EXPECT_EQ(keeping.asked.size(), 4U);
  const CutList removing = RemovingParts(parts);
  EXPECT_EQ(removing.kept,
            (std::vector<TimeRange>{{0, 1 * kSecond}, {3 * kSecond, 5 * kSecond}, {10 * kSecond, kRecordingEnd}}));
  // Ranges include their start and exclude their end, so 1 s is already removed and 3 s is kept
  // again. The last range is open to kRecordingEnd, which is why four hours in is still kept.
  EXPECT_TRUE(removing.Keeps(0));
  EXPECT_FALSE(removing.Keeps(1 * kSecond));
  EXPECT_TRUE(removing.Keeps(3 * kSecond));
  EXPECT_FALSE(removing.Keeps(5 * kSecond - 1 + 1));
  EXPECT_TRUE(removing.Keeps(kSecond * 4 * 3600));
  // Removing from zero must not leave an empty range in front.
  EXPECT_EQ(RemovingParts({{0, 2 * kSecond}}).kept, (std::vector<TimeRange>{{2 * kSecond, kRecordingEnd}}));
}

// The error carries the text of the one part at fault, not of the list. A trailing comma makes an
// empty last part, and a part that ends at or before its start is an EmptyPart.
TEST(CutParts, RefusesBadListsNamingThePart) {
  const struct {
    const char* text;
    CutListError::Kind kind;
    const char* part;
  } cases[] = {
      {"", CutListError::Kind::BadPart, ""},
      {"1-2,", CutListError::Kind::BadPart, ""},
      {"1-2,3", CutListError::Kind::BadPart, "3"},
      {"1-2,x-4", CutListError::Kind::BadPart, "x-4"},
      {"1:00-0:30", CutListError::Kind::EmptyPart, "1:00-0:30"},
      {"5-5", CutListError::Kind::EmptyPart, "5-5"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseParts(c.text);
    ASSERT_TRUE(std::holds_alternative<CutListError>(parsed)) << c.text;
    EXPECT_EQ(std::get<CutListError>(parsed).kind, c.kind) << c.text;
    EXPECT_EQ(std::get<CutListError>(parsed).text, c.part) << c.text;
  }
}

TEST(Edl, TakesOutCutsAndCommercialBreaksAndLeavesOtherActions) {
  // As comskip writes it (tabs, two decimals), MPlayer's spaces, Windows line ends, a blank line.
  const auto parsed = ParseEdl("0.00\t12.50\t0\n60 90.25 3\r\n\n100 101 1\n120 121 2\n130.5 130.5 0\n");
  ASSERT_TRUE(std::holds_alternative<EdlParts>(parsed));
  const auto& edl = std::get<EdlParts>(parsed);
  EXPECT_EQ(edl.removed,
            (std::vector<TimeRange>{{0, 12 * kSecond + kSecond / 2}, {60 * kSecond, 90 * kSecond + kSecond / 4}}));
  EXPECT_EQ(edl.ignoredLines, 2U);
}

TEST(Edl, RefusesAWholeFileAtItsFirstBadLine) {
  // One byte over the limit, made of line ends that would be fine in a smaller file, so only the
  // size can cause the refusal.
  const std::string huge(kMostEdlBytes + 1, '\n');
  // Blank lines count towards the line number, hence 3 for the reversed cut. The two binary texts
  // pass their length, as a string built from a plain literal would stop at the NUL. The ELF
  // literal is split because E would otherwise be read as another hex digit.
  const struct {
    std::string text;
    CutListError::Kind kind;
    std::size_t line;
  } cases[] = {
      {"1 2 0\n3 x 0\n", CutListError::Kind::BadEdlLine, 2},
      {"1 2\n", CutListError::Kind::BadEdlLine, 1},
      {"1 2 0 4\n", CutListError::Kind::BadEdlLine, 1},
      {"1 2 -1\n", CutListError::Kind::BadEdlLine, 1},
      {"1,5 2 0\n", CutListError::Kind::BadEdlLine, 1},
      {"\n\n5 4 0\n", CutListError::Kind::EmptyPart, 3},
      {std::string("1 2 0\n\x7f"
                   "ELF\x02\x01\x01",
                   13),
       CutListError::Kind::NotText, 2},
      {std::string("1 2\0 0\n", 7), CutListError::Kind::NotText, 1},
      {huge, CutListError::Kind::TooLarge, kMostEdlBytes + 1},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseEdl(c.text);
    // Cut to 20 characters so that a failure on the oversized text does not print all of it.
    ASSERT_TRUE(std::holds_alternative<CutListError>(parsed)) << c.text.substr(0, 20);
    EXPECT_EQ(std::get<CutListError>(parsed).kind, c.kind) << c.text.substr(0, 20);
    EXPECT_EQ(std::get<CutListError>(parsed).line, c.line) << c.text.substr(0, 20);
  }
}

} // namespace
} // namespace korvane::cutting
