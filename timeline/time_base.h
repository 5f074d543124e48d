#pragma once

#include <cstdint>

#include "timeline/clock.h"
#include "timeline/unwrapped_clock.h"

namespace korvane::timeline {

// The time origin of a recording's outputs: kOriginLead ticks before its first
// audio PTS, so that PTS becomes 9000. Time stamps are rebased onto it modulo
// 2^33, as the program stream carries them.
class TimeBase {
public:
  static constexpr std::int64_t kOriginLead = 9000;

  bool Fixed() const { return m_fixed; }
  // The first audio PTS fixes the origin; a new stream may fix it again.
  void Fix(std::int64_t firstAudioPts) {
    m_offset = Wrap33(firstAudioPts - kOriginLead);
    m_fixed = true;
  }
  // The origin on the 33-bit clock.
  std::int64_t Offset() const { return m_offset; }
  // An audio PES packet's 33-bit PTS on the time base.
  std::int64_t Rebase(std::int64_t pts) const { return Wrap33(pts - m_offset); }
  // A PVA video time stamp field as the program stream rebases it: the
  // difference cut to 32 bits, then bit 32 from the latest rebased audio PTS.
  std::int64_t RebaseVideo(std::uint32_t field, std::int64_t latestAudio) const {
    return WithBit32AsProgramStream(static_cast<std::uint32_t>(field - static_cast<std::uint64_t>(m_offset)),
                                    latestAudio);
  }

private:
  bool m_fixed = false;
  std::int64_t m_offset = 0; // the origin on the 33-bit clock
};

} // namespace korvane::timeline
