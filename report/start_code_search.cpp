#include "report/start_code_search.h"

#include <algorithm>

namespace korvane::report {
namespace {

constexpr std::size_t kBlock = 64;

// Whether two zero bytes in a row begin in the block: reads kBlock + 1 bytes.
bool HasZeroPair(const std::uint8_t* block) {
  unsigned found = 0;
  for (std::size_t at = 0; at < kBlock; ++at)
    found |= (block[at] | block[at + 1]) == 0 ? 1u : 0u;
  return found != 0;
}

// The first 01 at or after at, before end, that follows two zeros; end if
// none. A byte above 1 rules out a prefix ending there or in the next two
// bytes; so does a 01 that does not end one.
std::size_t PrefixEndFrom(const std::uint8_t* bytes, std::size_t end, std::size_t at) {
  while (at < end) { // at >= 2
    if (bytes[at] == 0) {
      ++at;
    } else if (bytes[at] == 0x01 && bytes[at - 1] == 0 && bytes[at - 2] == 0) {
      return at;
    } else {
      at += 3;
    }
  }
  return end;
}

} // namespace

std::size_t FindPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  // Pass over blocks without a pair (a loop the compiler turns into vector
  // instructions), and look closer only in a block that has one.
  std::size_t pair = from - 2; // first byte of a possible 00 00
  for (; pair + kBlock + 1 <= size; pair += kBlock) {
    if (!HasZeroPair(bytes + pair))
      continue;
    const std::size_t blockEnd = std::min(size, pair + kBlock + 2);
    if (const std::size_t found = PrefixEndFrom(bytes, blockEnd, pair + 2); found < blockEnd)
      return found;
  }
  return std::min(size, PrefixEndFrom(bytes, size, pair + 2));
}

} // namespace korvane::report
