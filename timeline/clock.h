#pragma once

#include <cstdint>

namespace korvane::timeline {

// PTS, DTS and the SCR base count a 90 kHz clock modulo 2^33; they are held
// in signed 64-bit integers.
inline constexpr std::int64_t kClockModulus = std::int64_t{1} << 33;
inline constexpr std::int64_t kTicksPerSecond = 90000;

// value modulo 2^33, in 0 .. 2^33 - 1, also for a negative value.
constexpr std::int64_t Wrap33(std::int64_t value) { return value & (kClockModulus - 1); }

// The shorter way round the 33-bit clock from 0 to value: -2^32 .. 2^32 - 1.
constexpr std::int64_t Signed33(std::int64_t value) {
  const std::int64_t wrapped = Wrap33(value);
  return wrapped >= kClockModulus / 2 ? wrapped - kClockModulus : wrapped;
}

} // namespace korvane::timeline
