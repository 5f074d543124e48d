#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/start_code_search.h"
#include "codec/start_code_search_paths.h"

namespace korvane::codec {
namespace {

// Each path the search can take, run on its own where the machine has it, so
// that a fault in a path this machine would not choose is found all the same.
class StartCodeSearchTest : public testing::TestWithParam<SearchPath> {
protected:
  void SetUp() override {
    if (!MachineRuns(GetParam()))
      GTEST_SKIP() << "this machine does not run the path";
  }
  std::size_t Find(const std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t from) const {
    return FindPrefixEndBy(GetParam(), bytes.data(), size, from);
  }
  std::size_t FindHeader(const std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t from) const {
    return FindHeaderPrefixEndBy(GetParam(), bytes.data(), size, from);
  }
};

// The plain reading of the rule: the first 01 at or after from with two
// zeros before it.
std::size_t ReferencePrefixEnd(const std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t from) {
  for (std::size_t at = from; at < size; ++at)
    if (bytes[at] == 0x01 && bytes[at - 1] == 0 && bytes[at - 2] == 0)
      return at;
  return size;
}

// The same, but a prefix followed by a slice_start_code (01 to AF) does not
// count, unless its start code byte lies at or past size.
std::size_t ReferenceHeaderPrefixEnd(const std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t from) {
  for (std::size_t at = from; at < size; ++at)
    if (bytes[at] == 0x01 && bytes[at - 1] == 0 && bytes[at - 2] == 0 &&
        (at + 1 >= size || bytes[at + 1] == 0x00 || bytes[at + 1] > 0xAF))
      return at;
  return size;
}

// Bytes drawn mostly from 00 and 01, so prefixes, near misses (00 01, 00 00 00
// 02, 01 00 00) and runs of zeros fall at every position and alignment.
std::vector<std::uint8_t> NearMisses(std::size_t size, std::mt19937& random) {
  static constexpr std::uint8_t kAlphabet[] = {0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0xB3, 0xFF};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 1);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes)
    byte = kAlphabet[pick(random)];
  return bytes;
}

// Sizes past two of the widest strides (128 positions), so that every path
// meets a prefix in its strides, in its single vectors and in its last bytes.
// A prefix just past size is never found: the bytes after size end one (00 01
// or 00 00 01), which a search reading past size would take.
TEST_P(StartCodeSearchTest, FindsWhatThePlainReadingFindsFromEveryPosition) {
  std::mt19937 random(11);
  for (std::size_t size = 2; size <= 300; ++size)
    for (int round = 0; round < 4; ++round) {
      std::vector<std::uint8_t> bytes = NearMisses(size + 3, random);
      bytes[size] = 0x00;
      bytes[size + 1] = round % 2 == 0 ? 0x00 : 0x01;
      bytes[size + 2] = 0x01;
      for (std::size_t from = 2; from <= size; ++from)
        ASSERT_EQ(Find(bytes, size, from), ReferencePrefixEnd(bytes, size, from))
            << "size " << size << ", from " << from;
    }
}

// Start codes of every kind at every position: slices' (01, 02, AF, and 00
// 00 01 01 made of the prefix bytes themselves) passed over, headers' (00,
// B0, B3, FF) found, and a prefix whose code byte is past size found, for it
// cannot be told yet. The bytes just past size begin a slice, which a search
// reading past size would pass over.
TEST_P(StartCodeSearchTest, HeaderSearchFindsWhatThePlainReadingFindsFromEveryPosition) {
  static constexpr std::uint8_t kAlphabet[] = {0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0xAF, 0xB0, 0xB3, 0xFF};
  std::mt19937 random(17);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 1);
  for (std::size_t size = 2; size <= 300; ++size)
    for (int round = 0; round < 4; ++round) {
      std::vector<std::uint8_t> bytes(size + 2);
      for (auto& byte : bytes)
        byte = kAlphabet[pick(random)];
      bytes[size] = round % 2 == 0 ? 0x01 : 0x42;
      bytes[size + 1] = 0x00;
      for (std::size_t from = 2; from <= size; ++from)
        ASSERT_EQ(FindHeader(bytes, size, from), ReferenceHeaderPrefixEnd(bytes, size, from))
            << "size " << size << ", from " << from;
    }
}

// A coded picture as the cutter meets it: a slice every 40 to 200 bytes, a
// header now and then, in stretches long enough for every stride.
TEST_P(StartCodeSearchTest, HeaderSearchPassesOverEverySliceOfAPicture) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> coded(2, 255);
  std::uniform_int_distribution<std::size_t> gap(40, 200);
  std::vector<std::uint8_t> bytes(20000);
  for (auto& byte : bytes)
    byte = static_cast<std::uint8_t>(coded(random));
  std::vector<std::size_t> headers;
  std::size_t count = 0;
  for (std::size_t at = 5; at + 4 < bytes.size(); at += gap(random)) {
    bytes[at] = bytes[at + 1] = 0;
    bytes[at + 2] = 0x01;
    const bool header = ++count % 9 == 0;
    bytes[at + 3] = header ? 0x00 : static_cast<std::uint8_t>(1 + count % 0xAF);
    if (header)
      headers.push_back(at + 2);
  }
  std::size_t from = 2;
  for (std::size_t end : headers) {
    ASSERT_EQ(FindHeader(bytes, bytes.size(), from), end);
    from = end + 1;
  }
  EXPECT_EQ(FindHeader(bytes, bytes.size(), from), bytes.size());
}

// Coded slices between start codes: long stretches without a prefix, where the
// search takes its widest strides, and the prefix at each offset of a stride.
TEST_P(StartCodeSearchTest, FindsEachPrefixAcrossLongStretchesWithoutOne) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> coded(2, 255);
  for (std::size_t gap = 60; gap < 200; ++gap) {
    std::vector<std::uint8_t> bytes(2000);
    for (auto& byte : bytes)
      byte = static_cast<std::uint8_t>(coded(random));
    std::vector<std::size_t> ends;
    for (std::size_t at = 7; at + 3 < bytes.size(); at += gap) {
      bytes[at] = bytes[at + 1] = 0;
      bytes[at + 2] = 0x01;
      ends.push_back(at + 2);
    }
    std::size_t from = 2;
    for (std::size_t end : ends) {
      ASSERT_EQ(Find(bytes, bytes.size(), from), end) << "gap " << gap;
      from = end + 1;
    }
    EXPECT_EQ(Find(bytes, bytes.size(), from), bytes.size());
  }
}

std::string PathName(const testing::TestParamInfo<SearchPath>& info) {
  static const char* const kNames[] = {"Plain", "Sse2", "Avx2", "Avx512Bw"};
  return kNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachPath, StartCodeSearchTest,
                         testing::Values(SearchPath::Plain, SearchPath::Sse2, SearchPath::Avx2, SearchPath::Avx512Bw),
                         PathName);

// What the program calls takes one of the paths, the same way on every call.
TEST(StartCodeSearchChoiceTest, FindsThePrefixesTheChosenPathFinds) {
  std::mt19937 random(3);
  const std::vector<std::uint8_t> bytes = NearMisses(500, random);
  for (std::size_t from = 2; from <= bytes.size(); ++from) {
    ASSERT_EQ(FindPrefixEnd(bytes.data(), bytes.size(), from), ReferencePrefixEnd(bytes, bytes.size(), from));
    ASSERT_EQ(FindHeaderPrefixEnd(bytes.data(), bytes.size(), from),
              ReferenceHeaderPrefixEnd(bytes, bytes.size(), from));
  }
}

} // namespace
} // namespace korvane::codec
