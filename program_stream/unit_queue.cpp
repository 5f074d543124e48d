#include "program_stream/unit_queue.h"

#include <algorithm>
#include <cstring>

namespace korvane::program_stream {
namespace {

// Taken bytes are moved out of the block once they are this many and half
// of it: a move per large stretch, not per pack.
constexpr std::size_t kCompactAfter = std::size_t{256} * 1024;

} // namespace

void UnitQueue::Push(std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts, bool startsSegment) {
  if (bytes.empty())
    return;
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  // Counted while no unit behind the front has started a segment.
  const bool counting = m_unitsBeforeSegment == m_units.size();
  QueuedUnit& queued = m_units.emplace_back();
  queued.size = bytes.size();
  queued.pts = pts;
  queued.dts = dts;
  queued.startsSegment = startsSegment;
  if (counting && (m_units.size() == 1 || !startsSegment)) {
    ++m_unitsBeforeSegment;
    m_beforeSegment += bytes.size();
  }
}

void UnitQueue::PopFront() {
  m_beforeSegment -= m_units.front().size;
  --m_unitsBeforeSegment;
  m_units.pop_front();
  if (m_unitsBeforeSegment > 0)
    return;
  // The new front starts a segment (or the queue is empty): counted up to
  // the next start, each unit once.
  for (const QueuedUnit& queued : m_units) {
    if (m_unitsBeforeSegment > 0 && queued.startsSegment)
      break;
    ++m_unitsBeforeSegment;
    m_beforeSegment += queued.size;
  }
}

void UnitQueue::CopyFront(std::uint8_t* dest, std::size_t count) {
  std::memcpy(dest, m_bytes.data() + m_head, count);
  m_head += count;
}

void UnitQueue::Compact() {
  if (m_head == m_bytes.size()) {
    m_bytes.clear();
    m_head = 0;
    return;
  }
  if (m_head < kCompactAfter || m_head < m_bytes.size() / 2)
    return;
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
  m_head = 0;
}

} // namespace korvane::program_stream
