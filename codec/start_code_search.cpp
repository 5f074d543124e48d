#include "codec/start_code_search.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "codec/start_code_search_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The wider paths are compiled for their instructions whatever the build
// targets, and taken only where the processor has them.
#define KORVANE_WIDE_VECTORS 1
#endif

namespace korvane::codec {
namespace {

using Search = std::size_t (*)(const std::uint8_t* bytes, std::size_t size, std::size_t from);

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

constexpr std::size_t kBlock = 64;

// Whether two zero bytes in a row begin in the block: reads kBlock + 1 bytes.
bool HasZeroPair(const std::uint8_t* block) {
  unsigned found = 0;
  for (std::size_t at = 0; at < kBlock; ++at)
    found |= (block[at] | block[at + 1]) == 0 ? 1u : 0u;
  return found != 0;
}

// Pass over blocks without a pair (a loop the compiler turns into vector
// instructions where it can), and look closer only in a block that has one.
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

#if defined(__SSE2__)
constexpr std::size_t kSse2Lanes = 16;
constexpr std::size_t kSse2Stride = 4 * kSse2Lanes;

__m128i Load16(const std::uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// Whether two zero bytes in a row begin among the 64 bytes from at (reads 65).
bool HasZeroPairIn64(const std::uint8_t* bytes, std::size_t at) {
  const __m128i zero = _mm_setzero_si128();
  __m128i pairs = zero;
  for (std::size_t lane = at; lane < at + kSse2Stride; lane += kSse2Lanes)
    pairs = _mm_or_si128(pairs, _mm_cmpeq_epi8(_mm_or_si128(Load16(bytes + lane), Load16(bytes + lane + 1)), zero));
  return _mm_movemask_epi8(pairs) != 0;
}

// A bit for each of the 16 bytes from at that ends a prefix: itself 01, the
// two before it 00. Reads bytes[at - 2] to bytes[at + 15].
unsigned PrefixEndsIn16(const std::uint8_t* bytes, std::size_t at) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i zeroPair = _mm_cmpeq_epi8(_mm_or_si128(Load16(bytes + at - 2), Load16(bytes + at - 1)), zero);
  const __m128i ends = _mm_and_si128(zeroPair, _mm_cmpeq_epi8(Load16(bytes + at), _mm_set1_epi8(1)));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}

// 64 bytes without a pair of zeros are passed over at a time; where one
// begins, the prefix ends are looked for 16 positions at a time.
std::size_t FindBySse2(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  std::size_t at = from;
  while (at + kSse2Stride <= size) {
    if (!HasZeroPairIn64(bytes, at - 2)) {
      at += kSse2Stride;
      continue;
    }
    for (const std::size_t stop = at + kSse2Stride; at < stop; at += kSse2Lanes)
      if (const unsigned ends = PrefixEndsIn16(bytes, at); ends != 0)
        return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
  for (; at + kSse2Lanes <= size; at += kSse2Lanes)
    if (const unsigned ends = PrefixEndsIn16(bytes, at); ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  return PrefixEndFrom(bytes, size, at);
}
#endif

#if defined(KORVANE_WIDE_VECTORS)
constexpr std::size_t kAvx2Lanes = 32;

__attribute__((target("avx2"))) __m256i Load32(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// A byte of all ones for each of the 32 bytes from at that ends a prefix.
// Reads bytes[at - 2] to bytes[at + 31].
__attribute__((target("avx2"))) __m256i PrefixEndsIn32(const std::uint8_t* bytes, std::size_t at) {
  const __m256i zeroPair =
      _mm256_cmpeq_epi8(_mm256_or_si256(Load32(bytes + at - 2), Load32(bytes + at - 1)), _mm256_setzero_si256());
  return _mm256_and_si256(zeroPair, _mm256_cmpeq_epi8(Load32(bytes + at), _mm256_set1_epi8(1)));
}

std::uint64_t LaneBits(int low, int high) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << kAvx2Lanes);
}

// 64 positions tested at a time, with one test for the lot; then 32, then
// the rest one by one.
__attribute__((target("avx2"))) std::size_t FindByAvx2(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  std::size_t at = from;
  for (; at + 2 * kAvx2Lanes <= size; at += 2 * kAvx2Lanes) {
    const __m256i low = PrefixEndsIn32(bytes, at);
    const __m256i high = PrefixEndsIn32(bytes, at + kAvx2Lanes);
    if (const __m256i either = _mm256_or_si256(low, high); _mm256_testz_si256(either, either) == 0)
      return at + static_cast<std::size_t>(
                      std::countr_zero(LaneBits(_mm256_movemask_epi8(low), _mm256_movemask_epi8(high))));
  }
  for (; at + kAvx2Lanes <= size; at += kAvx2Lanes)
    if (const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(PrefixEndsIn32(bytes, at))); ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  return PrefixEndFrom(bytes, size, at);
}

constexpr std::size_t kAvx512Lanes = 64;

// A bit for each of the 64 bytes from at that ends a prefix, among the
// positions in lanes; the bytes outside them are not read, so that the last
// positions before the end are tested without reading past it.
__attribute__((target("avx512bw"))) std::uint64_t PrefixEndsIn64(const std::uint8_t* bytes, std::size_t at,
                                                                 __mmask64 lanes) {
  const __m512i pairs =
      _mm512_or_si512(_mm512_maskz_loadu_epi8(lanes, bytes + at - 2), _mm512_maskz_loadu_epi8(lanes, bytes + at - 1));
  return _mm512_mask_cmpeq_epi8_mask(_mm512_testn_epi8_mask(pairs, pairs), _mm512_maskz_loadu_epi8(lanes, bytes + at),
                                     _mm512_set1_epi8(1));
}

// 128 positions tested at a time, then 64, then the last ones by a masked
// load.
__attribute__((target("avx512bw"))) std::size_t FindByAvx512Bw(const std::uint8_t* bytes, std::size_t size,
                                                               std::size_t from) {
  constexpr __mmask64 kAll = ~__mmask64{0};
  std::size_t at = from;
  for (; at + 2 * kAvx512Lanes <= size; at += 2 * kAvx512Lanes) {
    const std::uint64_t low = PrefixEndsIn64(bytes, at, kAll);
    const std::uint64_t high = PrefixEndsIn64(bytes, at + kAvx512Lanes, kAll);
    if ((low | high) != 0)
      return low != 0 ? at + static_cast<std::size_t>(std::countr_zero(low))
                      : at + kAvx512Lanes + static_cast<std::size_t>(std::countr_zero(high));
  }
  for (; at < size; at += kAvx512Lanes) {
    const std::size_t count = std::min(size - at, kAvx512Lanes);
    const __mmask64 lanes = count == kAvx512Lanes ? kAll : (__mmask64{1} << count) - 1;
    if (const std::uint64_t ends = PrefixEndsIn64(bytes, at, lanes); ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
  return size;
}
#endif

Search SearchOf(SearchPath path) {
  switch (path) {
  case SearchPath::Plain: break;
  case SearchPath::Sse2:
#if defined(__SSE2__)
    return FindBySse2;
#else
    break;
#endif
  case SearchPath::Avx2:
#if defined(KORVANE_WIDE_VECTORS)
    return FindByAvx2;
#else
    break;
#endif
  case SearchPath::Avx512Bw:
#if defined(KORVANE_WIDE_VECTORS)
    return FindByAvx512Bw;
#else
    break;
#endif
  }
  return FindByBlocks;
}

// The widest path the machine runs.
Search Widest() {
  for (const SearchPath path : {SearchPath::Avx512Bw, SearchPath::Avx2, SearchPath::Sse2})
    if (MachineRuns(path))
      return SearchOf(path);
  return FindByBlocks;
}

} // namespace

bool MachineRuns(SearchPath path) {
#if defined(__SSE2__)
  constexpr bool kSse2 = true;
#else
  constexpr bool kSse2 = false;
#endif
  if (path == SearchPath::Plain || path == SearchPath::Sse2)
    return path == SearchPath::Plain || kSse2;
#if defined(KORVANE_WIDE_VECTORS)
  __builtin_cpu_init(); // may run before the program's constructors
  return path == SearchPath::Avx2 ? __builtin_cpu_supports("avx2") != 0 : __builtin_cpu_supports("avx512bw") != 0;
#else
  return false;
#endif
}

std::size_t FindPrefixEndBy(SearchPath path, const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return SearchOf(path)(bytes, size, from);
}

namespace {

std::size_t ChooseAndFind(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// The first search chooses the path for all that follow; a search on another
// thread at the same time chooses the same. Not a function-local static: its
// guard, checked on every call, costs more than a short search.
std::atomic<Search> g_search{ChooseAndFind};

std::size_t ChooseAndFind(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  const Search widest = Widest();
  g_search.store(widest, std::memory_order_relaxed);
  return widest(bytes, size, from);
}

} // namespace

std::size_t FindPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return g_search.load(std::memory_order_relaxed)(bytes, size, from);
}

} // namespace korvane::codec
