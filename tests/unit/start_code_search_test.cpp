#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/start_code_search.h"

namespace korvane::codec {
namespace {

// The plain reading of the rule: the first 01 at or after from with two
// zeros before it.
std::size_t ReferencePrefixEnd(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  for (std::size_t at = from; at < bytes.size(); ++at)
    if (bytes[at] == 0x01 && bytes[at - 1] == 0 && bytes[at - 2] == 0)
      return at;
  return bytes.size();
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

TEST(StartCodeSearchTest, FindsWhatThePlainReadingFindsFromEveryPosition) {
  std::mt19937 random(11);
  for (std::size_t size = 2; size <= 80; ++size)
    for (int round = 0; round < 20; ++round) {
      const std::vector<std::uint8_t> bytes = NearMisses(size, random);
      for (std::size_t from = 2; from <= size; ++from)
        ASSERT_EQ(FindPrefixEnd(bytes.data(), size, from), ReferencePrefixEnd(bytes, from))
            << "size " << size << ", from " << from;
    }
}

// Coded slices between start codes: long stretches without a prefix, where the
// search takes its widest strides, and the prefix at each offset of a stride.
TEST(StartCodeSearchTest, FindsEachPrefixAcrossLongStretchesWithoutOne) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> coded(2, 255);
  for (std::size_t gap = 60; gap < 100; ++gap) {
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
      ASSERT_EQ(FindPrefixEnd(bytes.data(), bytes.size(), from), end) << "gap " << gap;
      from = end + 1;
    }
    EXPECT_EQ(FindPrefixEnd(bytes.data(), bytes.size(), from), bytes.size());
  }
}

} // namespace
} // namespace korvane::codec
