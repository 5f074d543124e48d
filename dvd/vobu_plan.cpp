#include "dvd/vobu_plan.h"

#include <algorithm>

namespace korvane::dvd {

bool VobuPlanner::GopStarts(std::int64_t pts, bool force) {
  if (m_start && pts - *m_start < kShortest && !force)
    return false;
  if (m_start)
    Close(pts);
  m_start = pts;
  ++m_count;
  return true;
}

void VobuPlanner::End(std::int64_t pts) {
  if (m_start)
    Close(pts);
  m_start.reset();
}

void VobuPlanner::Close(std::int64_t end) {
  const std::int64_t length = end - *m_start;
  m_longest = std::max(m_longest, length);
  if (length > kLongest)
    ++m_longCount;
}

void ChapterPicker::VobuStarts(std::int64_t pts) {
  if (!m_first) {
    m_first = pts;
    m_previous = 0;
    Mark(0);
    m_nextTarget = m_interval;
    return;
  }
  const std::int64_t time = pts - *m_first;
  while (m_interval > 0 && m_nextTarget <= time) {
    // The target lies between the previous VOBU start and this one.
    Mark(m_nextTarget - *m_previous <= time - m_nextTarget ? *m_previous : time);
    m_nextTarget += m_interval;
  }
  m_previous = time;
}

void ChapterPicker::End(std::int64_t pts) {
  if (!m_first || m_interval <= 0)
    return;
  const std::int64_t end = pts - *m_first;
  // Past the last VOBU start the nearest start is that one, up to the end.
  for (; m_nextTarget <= end; m_nextTarget += m_interval)
    Mark(*m_previous);
}

void ChapterPicker::MarkAt(std::int64_t pts) {
  if (m_first)
    Mark(pts - *m_first);
}

void ChapterPicker::Mark(std::int64_t time) {
  if (m_chapters.size() < kMostChapters && (m_chapters.empty() || m_chapters.back() < time))
    m_chapters.push_back(time);
}

} // namespace korvane::dvd
