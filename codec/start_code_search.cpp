#include "codec/start_code_search.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "codec/start_code_search_paths.h"
#include "codec/video_header.h"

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

bool BeginsSlice(std::uint8_t code) { return code >= kFirstSliceStartCode && code <= kLastSliceStartCode; }

// From a prefix end found (or size), on to the first that does not begin a
// slice, the first whose start code byte is not there yet, or size.
template <typename Find>
std::size_t PastSlices(const std::uint8_t* bytes, std::size_t size, std::size_t end, Find find) {
  while (end + 1 < size && BeginsSlice(bytes[end + 1]))
    end = find(end + 1);
  return end;
}

// The last bytes of any path that passes over slices: one by one.
std::size_t HeaderPrefixEndFrom(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
  return PastSlices(bytes, size, PrefixEndFrom(bytes, size, at),
                    [bytes, size](std::size_t next) { return PrefixEndFrom(bytes, size, next); });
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

std::size_t FindHeaderByBlocks(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return PastSlices(bytes, size, FindByBlocks(bytes, size, from),
                    [bytes, size](std::size_t next) { return FindByBlocks(bytes, size, next); });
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
// two before it 00; with kHeaders only where the byte after it is 00 or above
// AF (no slice_start_code). Reads bytes[at - 2] to bytes[at + 15], with
// kHeaders to bytes[at + 16].
template <bool kHeaders>
unsigned PrefixEndsIn16(const std::uint8_t* bytes, std::size_t at) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i zeroPair = _mm_cmpeq_epi8(_mm_or_si128(Load16(bytes + at - 2), Load16(bytes + at - 1)), zero);
  __m128i ends = _mm_and_si128(zeroPair, _mm_cmpeq_epi8(Load16(bytes + at), _mm_set1_epi8(1)));
  if constexpr (kHeaders) {
    const __m128i code = Load16(bytes + at + 1);
    const __m128i header =
        _mm_or_si128(_mm_cmpeq_epi8(code, zero), _mm_cmpeq_epi8(_mm_max_epu8(code, _mm_set1_epi8(-0x50)), code));
    ends = _mm_and_si128(ends, header);
  }
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}

// 64 bytes without a pair of zeros are passed over at a time; where one
// begins, the prefix ends are looked for 16 positions at a time.
template <bool kHeaders>
std::size_t FindBySse2(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  constexpr std::size_t kAfter = kHeaders ? 1 : 0; // the start code byte read too
  std::size_t at = from;
  while (at + kSse2Stride + kAfter <= size) {
    if (!HasZeroPairIn64(bytes, at - 2)) {
      at += kSse2Stride;
      continue;
    }
    for (const std::size_t stop = at + kSse2Stride; at < stop; at += kSse2Lanes)
      if (const unsigned ends = PrefixEndsIn16<kHeaders>(bytes, at); ends != 0)
        return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
  for (; at + kSse2Lanes + kAfter <= size; at += kSse2Lanes)
    if (const unsigned ends = PrefixEndsIn16<kHeaders>(bytes, at); ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  return kHeaders ? HeaderPrefixEndFrom(bytes, size, at) : PrefixEndFrom(bytes, size, at);
}
#endif

#if defined(KORVANE_WIDE_VECTORS)
constexpr std::size_t kAvx2Lanes = 32;

__attribute__((target("avx2"))) __m256i Load32(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// A byte of all ones for each of the 32 bytes from at that ends a prefix
// (with kHeaders, one not followed by a slice_start_code). Reads bytes[at - 2]
// to bytes[at + 31], with kHeaders to bytes[at + 32].
template <bool kHeaders>
__attribute__((target("avx2"))) __m256i PrefixEndsIn32(const std::uint8_t* bytes, std::size_t at) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i zeroPair = _mm256_cmpeq_epi8(_mm256_or_si256(Load32(bytes + at - 2), Load32(bytes + at - 1)), zero);
  const __m256i ends = _mm256_and_si256(zeroPair, _mm256_cmpeq_epi8(Load32(bytes + at), _mm256_set1_epi8(1)));
  if constexpr (!kHeaders) {
    return ends;
  } else {
    const __m256i code = Load32(bytes + at + 1);
    const __m256i header = _mm256_or_si256(_mm256_cmpeq_epi8(code, zero),
                                           _mm256_cmpeq_epi8(_mm256_max_epu8(code, _mm256_set1_epi8(-0x50)), code));
    return _mm256_and_si256(ends, header);
  }
}

std::uint64_t LaneBits(int low, int high) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << kAvx2Lanes);
}

// 64 positions tested at a time, with one test for the lot; then 32, then
// the rest one by one.
template <bool kHeaders>
__attribute__((target("avx2"))) std::size_t FindByAvx2(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  constexpr std::size_t kAfter = kHeaders ? 1 : 0; // the start code byte read too
  std::size_t at = from;
  for (; at + 2 * kAvx2Lanes + kAfter <= size; at += 2 * kAvx2Lanes) {
    const __m256i low = PrefixEndsIn32<kHeaders>(bytes, at);
    const __m256i high = PrefixEndsIn32<kHeaders>(bytes, at + kAvx2Lanes);
    if (const __m256i either = _mm256_or_si256(low, high); _mm256_testz_si256(either, either) == 0)
      return at + static_cast<std::size_t>(
                      std::countr_zero(LaneBits(_mm256_movemask_epi8(low), _mm256_movemask_epi8(high))));
  }
  for (; at + kAvx2Lanes + kAfter <= size; at += kAvx2Lanes)
    if (const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(PrefixEndsIn32<kHeaders>(bytes, at)));
        ends != 0)
      return at + static_cast<std::size_t>(std::countr_zero(ends));
  return kHeaders ? HeaderPrefixEndFrom(bytes, size, at) : PrefixEndFrom(bytes, size, at);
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

// Of the 64 prefix ends from at, those not followed by a slice_start_code.
// Reads bytes[at - 2] to bytes[at + 64].
__attribute__((target("avx512bw"))) std::uint64_t HeaderPrefixEndsIn64(const std::uint8_t* bytes, std::size_t at) {
  constexpr __mmask64 kAll = ~__mmask64{0};
  const __m512i code = _mm512_loadu_si512(bytes + at + 1);
  const __mmask64 header = _mm512_testn_epi8_mask(code, code) | _mm512_cmpge_epu8_mask(code, _mm512_set1_epi8(-0x50));
  return PrefixEndsIn64(bytes, at, kAll) & header;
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

// The same passing over slices' prefixes; the last positions one by one.
__attribute__((target("avx512bw"))) std::size_t FindHeaderByAvx512Bw(const std::uint8_t* bytes, std::size_t size,
                                                                     std::size_t from) {
  std::size_t at = from;
  for (; at + 2 * kAvx512Lanes + 1 <= size; at += 2 * kAvx512Lanes) {
    const std::uint64_t low = HeaderPrefixEndsIn64(bytes, at);
    const std::uint64_t high = HeaderPrefixEndsIn64(bytes, at + kAvx512Lanes);
    if ((low | high) != 0)
      return low != 0 ? at + static_cast<std::size_t>(std::countr_zero(low))
                      : at + kAvx512Lanes + static_cast<std::size_t>(std::countr_zero(high));
  }
  return HeaderPrefixEndFrom(bytes, size, at);
}
#endif

// The two searches of one path.
struct Searches {
  Search prefix;
  Search header;
};

Searches SearchesOf(SearchPath path) {
  switch (path) {
  case SearchPath::Plain: break;
  case SearchPath::Sse2:
#if defined(__SSE2__)
    return {FindBySse2<false>, FindBySse2<true>};
#else
    break;
#endif
  case SearchPath::Avx2:
#if defined(KORVANE_WIDE_VECTORS)
    return {FindByAvx2<false>, FindByAvx2<true>};
#else
    break;
#endif
  case SearchPath::Avx512Bw:
#if defined(KORVANE_WIDE_VECTORS)
    return {FindByAvx512Bw, FindHeaderByAvx512Bw};
#else
    break;
#endif
  }
  return {FindByBlocks, FindHeaderByBlocks};
}

// The widest path the machine runs.
Searches Widest() {
  for (const SearchPath path : {SearchPath::Avx512Bw, SearchPath::Avx2, SearchPath::Sse2})
    if (MachineRuns(path))
      return SearchesOf(path);
  return SearchesOf(SearchPath::Plain);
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
  return SearchesOf(path).prefix(bytes, size, from);
}

std::size_t FindHeaderPrefixEndBy(SearchPath path, const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return SearchesOf(path).header(bytes, size, from);
}

namespace {

std::size_t ChooseAndFind(const std::uint8_t* bytes, std::size_t size, std::size_t from);
std::size_t ChooseAndFindHeader(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// The first search chooses the path for all that follow; a search on another
// thread at the same time chooses the same. Not a function-local static: its
// guard, checked on every call, costs more than a short search.
std::atomic<Search> g_search{ChooseAndFind};
std::atomic<Search> g_headerSearch{ChooseAndFindHeader};

void Choose() {
  const Searches widest = Widest();
  g_search.store(widest.prefix, std::memory_order_relaxed);
  g_headerSearch.store(widest.header, std::memory_order_relaxed);
}

std::size_t ChooseAndFind(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  Choose();
  return FindPrefixEnd(bytes, size, from);
}

std::size_t ChooseAndFindHeader(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  Choose();
  return FindHeaderPrefixEnd(bytes, size, from);
}

} // namespace

std::size_t FindPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return g_search.load(std::memory_order_relaxed)(bytes, size, from);
}

std::size_t FindHeaderPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  return g_headerSearch.load(std::memory_order_relaxed)(bytes, size, from);
}

} // namespace korvane::codec
