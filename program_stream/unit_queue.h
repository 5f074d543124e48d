#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace korvane::program_stream {

// An access unit waiting to be written, with its times on the output's clock.
struct QueuedUnit {
  std::size_t size = 0;
  std::int64_t pts = 0;
  std::int64_t dts = 0;       // the decoding time: the time the unit leaves the P-STD buffer
  bool startsSegment = false; // its first byte must begin a pack of its own (a DVD VOBU)
};

// The units of one stream that are not yet written, their bytes copied in
// one block that is taken from the front and filled at the back. Its memory
// grows to the most it has held at once and no further.
class UnitQueue {
public:
  // A unit of the bytes given. Its fields are written where it is kept, one
  // by one: a unit handed in whole, just written field by field on the
  // caller's side, is read back at a cost (store forwarding fails).
  void Push(std::span<const std::uint8_t> bytes, std::int64_t pts, std::int64_t dts, bool startsSegment);

  bool Empty() const { return m_units.empty(); }
  std::size_t UnitCount() const { return m_units.size(); }
  const QueuedUnit& Unit(std::size_t index) const { return m_units[index]; }
  // Bytes of the first unit already taken.
  std::size_t TakenOfFront() const { return m_taken; }
  // Bytes not yet taken, of all units.
  std::size_t PendingBytes() const { return m_bytes.size() - m_head; }
  // Bytes not yet taken up to the first unit behind the front one that starts
  // a segment (all of them when none does): what one pack may carry at most.
  // Kept as units come and leave, so that it costs nothing per pack.
  std::size_t PendingBeforeSegment() const { return m_beforeSegment - m_taken; }

  // Copies count bytes (at most PendingBytes()) from the front to dest; each
  // unit whose last byte goes is handed to finished and leaves the queue.
  template <typename Finished>
  void Take(std::uint8_t* dest, std::size_t count, Finished&& finished) {
    CopyFront(dest, count);
    while (count > 0) {
      const std::size_t step = std::min(count, m_units.front().size - m_taken);
      m_taken += step;
      count -= step;
      if (m_taken == m_units.front().size) {
        finished(m_units.front());
        PopFront();
        m_taken = 0;
      }
    }
    Compact();
  }

private:
  void CopyFront(std::uint8_t* dest, std::size_t count);
  void PopFront();
  void Compact();

  std::vector<std::uint8_t> m_bytes;
  std::size_t m_head = 0; // the first byte not yet taken
  std::deque<QueuedUnit> m_units;
  std::size_t m_taken = 0;
  // The units from the front on that come before the first segment start
  // behind it, and their bytes (taken ones included).
  std::size_t m_unitsBeforeSegment = 0;
  std::size_t m_beforeSegment = 0;
};

} // namespace korvane::program_stream
