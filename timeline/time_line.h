#pragma once

#include <cstdint>
#include <optional>

#include "timeline/time_base.h"
#include "timeline/unwrapped_clock.h"

namespace korvane::timeline {

// The time line of the container and demux outputs: 90 kHz ticks in a signed
// 64-bit count that does not wrap.
//
// It is the program stream's time base, unwrapped. The first audio PTS fixes
// the time origin 9000 ticks before it (so that PTS becomes 9000), and video
// time stamps, which carry only the low 32 bits, are rebased and given bit 32
// exactly as the program stream gives them. Where the program stream takes
// both modulo 2^33, each time stamp here continues from the latest audio time
// stamp the shorter way round the 33-bit clock, so that crossing 2^32 or 2^33
// leaves no seam and audio and video keep the program stream's offset.
class TimeLine {
public:
  bool Fixed() const { return m_base.Fixed(); }
  // An audio PES packet's 33-bit PTS; the first one fixes the time origin.
  std::int64_t Audio(std::int64_t pts);
  // A PVA video time stamp field; nothing before the time origin is fixed.
  std::optional<std::int64_t> Video(std::uint32_t field) const;

private:
  TimeBase m_base;
  UnwrappedClock m_audio; // the audio time stamps, rebased as the program stream holds them
};

} // namespace korvane::timeline
