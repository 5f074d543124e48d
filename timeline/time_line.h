#pragma once

#include <cstdint>
#include <optional>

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
  static constexpr std::int64_t kOriginLead = 9000; // ticks from the origin to the first audio PTS

  bool Fixed() const { return m_fixed; }
  // An audio PES packet's 33-bit PTS; the first one fixes the time origin.
  std::int64_t Audio(std::int64_t pts);
  // A PVA video time stamp field; nothing before the time origin is fixed.
  std::optional<std::int64_t> Video(std::uint32_t field) const;

private:
  bool m_fixed = false;
  std::int64_t m_timeOffset = 0;       // the origin on the 33-bit clock
  std::int64_t m_lastAudioRebased = 0; // 33 bits, as the program stream holds it
  std::int64_t m_lastAudio = 0;        // the same on this time line
};

} // namespace korvane::timeline
