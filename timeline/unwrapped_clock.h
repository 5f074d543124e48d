#pragma once

#include <cstdint>

#include "timeline/clock.h"

namespace korvane::timeline {

inline constexpr std::int64_t kBit32 = std::int64_t{1} << 32;

// A PVA video time stamp field carries the low 32 bits of a 33-bit value;
// bit 32 comes from a reference time stamp. Two rules give it back:

// The program stream's: bit 32 is set when the 32-bit value lies 2^31 or more
// from reference, by their plain difference. Past 2^32 of stream time the
// field has wrapped, and before the time origin the subtraction has.
constexpr std::int64_t WithBit32AsProgramStream(std::uint32_t low32, std::int64_t reference) {
  constexpr std::int64_t kHalfRange32 = kBit32 / 2 - 1;
  const std::int64_t value = low32;
  const std::int64_t distance = reference - value;
  return distance > kHalfRange32 || distance < -kHalfRange32 ? value + kBit32 : value;
}

// The nearest: bit 32 is the one that puts the value within 2^31 ticks of
// reference the shorter way round the 33-bit clock.
constexpr std::int64_t WithBit32Nearest(std::uint32_t low32, std::int64_t reference) {
  const std::int64_t value = low32;
  const std::int64_t distance = Signed33(reference - value);
  return distance >= -(kBit32 / 2) + 1 && distance <= kBit32 / 2 - 1 ? value : value + kBit32;
}

// 33-bit time stamps read one after the other, each continued from the latest
// the shorter way round the clock: a count of ticks that does not wrap, so
// that crossing 2^33 leaves no seam.
class UnwrappedClock {
public:
  // The first time stamp, and where it lies on the count.
  void Start(std::int64_t stamp, std::int64_t at) {
    m_latestStamp = stamp;
    m_latest = at;
  }
  // Where stamp lies on the count, continued from the latest, which stays.
  std::int64_t Place(std::int64_t stamp) const { return m_latest + Signed33(stamp - m_latestStamp); }
  // The same, and stamp becomes the latest.
  std::int64_t Advance(std::int64_t stamp) {
    m_latest = Place(stamp);
    m_latestStamp = stamp;
    return m_latest;
  }

  std::int64_t LatestStamp() const { return m_latestStamp; } // as read, 33 bits
  std::int64_t Latest() const { return m_latest; }           // on the count

private:
  std::int64_t m_latestStamp = 0;
  std::int64_t m_latest = 0;
};

} // namespace korvane::timeline
