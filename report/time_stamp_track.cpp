#include "report/time_stamp_track.h"

#include <algorithm>

namespace korvane::report {

std::int64_t WithBit32Nearest(std::uint32_t low32, std::int64_t reference) {
  constexpr std::int64_t kBit32 = std::int64_t{1} << 32;
  const std::int64_t candidate = low32;
  const std::int64_t distance = Signed33(reference - candidate);
  if (distance >= -(kBit32 / 2) + 1 && distance <= kBit32 / 2 - 1)
    return candidate;
  return candidate + kBit32;
}

void TimeStampTrack::Add(std::int64_t pts, std::uint64_t byte) {
  if (m_count++ == 0) {
    m_epoch = pts;
    m_latestPts = pts;
    return;
  }
  const std::int64_t step = Signed33(pts - m_latestPts);
  const bool jump = step > kJumpTicks || step < -kJumpTicks;
  if (jump) {
    if (m_jumpCount < kKeptJumps)
      m_jumps[m_jumpCount] = {byte, m_continued, step};
    ++m_jumpCount;
  }
  m_latestPts = pts;
  m_continued += step;
  m_earliest = std::min(m_earliest, m_continued);
  m_latest = std::max(m_latest, m_continued);
  if (m_jumpCount == 0)
    m_earliestBeforeJump = m_earliest;
}

void TimeStampTrack::MoveEpoch(std::int64_t ticks) {
  m_epoch = Wrap33(m_epoch + ticks);
  m_latestPts = Wrap33(m_latestPts + ticks);
}

std::span<const TimeStampJump> TimeStampTrack::Jumps() const {
  return {m_jumps.data(), static_cast<std::size_t>(std::min<std::uint64_t>(m_jumpCount, kKeptJumps))};
}

} // namespace korvane::report
