#include "report/time_stamp_track.h"

#include <algorithm>

namespace korvane::report {

void TimeStampTrack::Add(std::int64_t pts, std::uint64_t byte) {
  if (m_count++ == 0) {
    m_epoch = pts;
    m_clock.Start(pts, 0);
    return;
  }
  const std::int64_t from = m_clock.Latest();
  const std::int64_t continued = m_clock.Advance(pts);
  const std::int64_t step = continued - from;
  const bool jump = step > kJumpTicks || step < -kJumpTicks;
  if (jump) {
    if (m_jumpCount < kKeptJumps)
      m_jumps[m_jumpCount] = {byte, from, step};
    ++m_jumpCount;
  }
  m_earliest = std::min(m_earliest, continued);
  m_latest = std::max(m_latest, continued);
  if (m_jumpCount == 0)
    m_earliestBeforeJump = m_earliest;
}

void TimeStampTrack::MoveEpoch(std::int64_t ticks) {
  m_epoch = Wrap33(m_epoch + ticks);
  m_clock.Start(Wrap33(m_clock.LatestStamp() + ticks), m_clock.Latest());
}

std::span<const TimeStampJump> TimeStampTrack::Jumps() const {
  return {m_jumps.data(), static_cast<std::size_t>(std::min<std::uint64_t>(m_jumpCount, kKeptJumps))};
}

} // namespace korvane::report
