#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::codec {

// The ways FindPrefixEnd can search, each for the instructions a processor
// may have; FindPrefixEnd takes the widest this processor runs, chosen once.
// Named here so that each can be run and checked on its own.
enum class SearchPath : std::uint8_t {
  Plain,    // any processor: blocks without two zeros in a row passed over
  Sse2,     // 16 positions at a time
  Avx2,     // 32 positions at a time
  Avx512Bw, // 64 positions at a time, the end of the bytes by a masked load
};

// Whether this build has the path and this processor (and its system) runs it.
bool MachineRuns(SearchPath path);

// FindPrefixEnd and FindHeaderPrefixEnd by the path given, which the machine
// must run.
std::size_t FindPrefixEndBy(SearchPath path, const std::uint8_t* bytes, std::size_t size, std::size_t from);
std::size_t FindHeaderPrefixEndBy(SearchPath path, const std::uint8_t* bytes, std::size_t size, std::size_t from);

} // namespace korvane::codec
