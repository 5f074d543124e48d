#include "codec/start_code_search.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane::codec {
namespace {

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

#if defined(__SSE2__)
constexpr std::size_t kLanes = 16;
constexpr std::size_t kStride = 4 * kLanes;

__m128i Load(const std::uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// Whether two zero bytes in a row begin among the 64 bytes from at (reads 65).
bool HasZeroPairIn64(const std::uint8_t* bytes, std::size_t at) {
  const __m128i zero = _mm_setzero_si128();
  __m128i pairs = zero;
  for (std::size_t lane = at; lane < at + kStride; lane += kLanes)
    pairs = _mm_or_si128(pairs, _mm_cmpeq_epi8(_mm_or_si128(Load(bytes + lane), Load(bytes + lane + 1)), zero));
  return _mm_movemask_epi8(pairs) != 0;
}

// A bit for each of the 16 bytes from at that ends a prefix: itself 01, the
// two before it 00. Reads bytes[at - 2] to bytes[at + 15].
unsigned PrefixEndsAt(const std::uint8_t* bytes, std::size_t at) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i zeroPair = _mm_cmpeq_epi8(_mm_or_si128(Load(bytes + at - 2), Load(bytes + at - 1)), zero);
  const __m128i ends = _mm_and_si128(zeroPair, _mm_cmpeq_epi8(Load(bytes + at), _mm_set1_epi8(1)));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}

// 64 bytes without a pair of zeros are passed over at a time; where one
// begins, the prefix ends are looked for 16 positions at a time.
std::size_t FindByLanes(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  std::size_t at = from;
  while (at + kStride <= size) {
    if (!HasZeroPairIn64(bytes, at - 2)) {
      at += kStride;
      continue;
    }
    for (const std::size_t stop = at + kStride; at < stop; at += kLanes)
      if (const unsigned ends = PrefixEndsAt(bytes, at); ends != 0)
        return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
  for (; at + kLanes <= size; at += kLanes)
    if (const unsigned ends = PrefixEndsAt(bytes, at); ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  return PrefixEndFrom(bytes, size, at);
}
#else
constexpr std::size_t kBlock = 64;

// Whether two zero bytes in a row begin in the block: reads kBlock + 1 bytes.
bool HasZeroPair(const std::uint8_t* block) {
  unsigned found = 0;
  for (std::size_t at = 0; at < kBlock; ++at)
    found |= (block[at] | block[at + 1]) == 0 ? 1u : 0u;
  return found != 0;
}

// Pass over blocks without a pair (a loop the compiler turns into vector
// instructions), and look closer only in a block that has one.
std::size_t FindByBlocks(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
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
#endif

} // namespace

std::size_t FindPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
#if defined(__SSE2__)
  return FindByLanes(bytes, size, from);
#else
  return FindByBlocks(bytes, size, from);
#endif
}

} // namespace korvane::codec
