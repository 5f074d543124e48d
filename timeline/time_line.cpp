#include "timeline/time_line.h"

#include "report/time_stamp_track.h"

namespace korvane::timeline {
namespace {

constexpr std::int64_t kBit32 = std::int64_t{1} << 32;
constexpr std::int64_t kHalfRange32 = 0x7FFFFFFF;

} // namespace

std::int64_t TimeLine::Audio(std::int64_t pts) {
  if (!m_fixed) {
    m_fixed = true;
    m_timeOffset = report::Wrap33(pts - kOriginLead);
    m_lastAudioRebased = kOriginLead;
    m_lastAudio = kOriginLead;
    return m_lastAudio;
  }
  const std::int64_t rebased = report::Wrap33(pts - m_timeOffset);
  m_lastAudio += report::Signed33(rebased - m_lastAudioRebased);
  m_lastAudioRebased = rebased;
  return m_lastAudio;
}

std::optional<std::int64_t> TimeLine::Video(std::uint32_t field) const {
  if (!m_fixed)
    return std::nullopt;
  // The program stream's rebasing: the difference cut to 32 bits, then bit 32
  // set when that lies 2^31 or more away from the latest audio time stamp.
  std::int64_t rebased = static_cast<std::uint32_t>(field - static_cast<std::uint64_t>(m_timeOffset));
  const std::int64_t distance = m_lastAudioRebased - rebased;
  if (distance > kHalfRange32 || distance < -kHalfRange32)
    rebased += kBit32;
  return m_lastAudio + report::Signed33(rebased - m_lastAudioRebased);
}

} // namespace korvane::timeline
