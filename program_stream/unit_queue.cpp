#include "program_stream/unit_queue.h"

#include <algorithm>
#include <cstring>

namespace korvane::program_stream {
namespace {

// Taken bytes are moved out of the block once they are this many and half
// of it: a move per large stretch, not per pack.
constexpr std::size_t kCompactAfter = std::size_t{256} * 1024;

} // namespace

void UnitQueue::Push(std::span<const std::uint8_t> bytes, const QueuedUnit& unit) {
  if (bytes.empty())
    return;
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  QueuedUnit queued = unit;
  queued.size = bytes.size();
  m_units.push_back(queued);
}

std::size_t UnitQueue::PendingBeforeSegment(std::size_t enough) const {
  std::size_t bytes = m_units.empty() ? 0 : m_units.front().size - m_taken;
  for (std::size_t index = 1; bytes < enough && index < m_units.size() && !m_units[index].startsSegment; ++index)
    bytes += m_units[index].size;
  return bytes;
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
