#pragma once

#include <cstdint>

namespace korvane::codec {

// PTS, DTS and the SCR base count a 90 kHz clock and are 33 bits wide; they are
// held in signed 64-bit integers and taken modulo 2^33.
inline constexpr std::uint64_t kTimeStampMask = (std::uint64_t{1} << 33) - 1;

// The 33 bits of a time stamp that reach a header field.
constexpr std::uint64_t ToTimeStamp(std::int64_t value) { return static_cast<std::uint64_t>(value) & kTimeStampMask; }

} // namespace korvane::codec
