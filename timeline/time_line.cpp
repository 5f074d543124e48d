#include "timeline/time_line.h"

namespace korvane::timeline {

std::int64_t TimeLine::Audio(std::int64_t pts) {
  if (!m_base.Fixed()) {
    m_base.Fix(pts);
    m_audio.Start(TimeBase::kOriginLead, TimeBase::kOriginLead);
    return m_audio.Latest();
  }
  return m_audio.Advance(m_base.Rebase(pts));
}

std::optional<std::int64_t> TimeLine::Video(std::uint32_t field) const {
  if (!m_base.Fixed())
    return std::nullopt;
  return m_audio.Place(m_base.RebaseVideo(field, m_audio.LatestStamp()));
}

} // namespace korvane::timeline
