#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace korvane::program_stream {

// The input buffer of one elementary stream in the program stream system
// target decoder (ISO/IEC 13818-1, 2.5.2): payload bytes enter as their pack
// arrives, and an access unit leaves it whole at its decoding time. Counted
// as if the whole pack arrived at its SCR and nothing left before then, which
// is never less full than the real buffer.
class BufferModel {
public:
  explicit BufferModel(std::size_t size) : m_size(size) {}

  std::size_t Size() const { return m_size; }
  std::size_t Fullness() const { return m_fullness; }
  std::size_t Room() const { return m_fullness < m_size ? m_size - m_fullness : 0; }

  void Deliver(std::size_t bytes) { m_fullness += bytes; }
  // A unit whose last byte has been delivered leaves at dts.
  void Complete(std::size_t bytes, std::int64_t dts) {
    Leaving& leaving = m_leaving.emplace_back(); // written in place, as UnitQueue::Push says why
    leaving.bytes = bytes;
    leaving.dts = dts;
  }
  // The units decoded by time leave.
  void DecodeUntil(std::int64_t time) {
    while (!m_leaving.empty() && m_leaving.front().dts <= time) {
      m_fullness -= m_leaving.front().bytes;
      m_leaving.pop_front();
    }
  }
  // When the next unit leaves; none when all delivered units have left.
  // Here, not behind a call: an optional returned through memory is read back
  // whole right after its parts were written, a stall on each of the several
  // questions a pack asks.
  std::optional<std::int64_t> NextDecoding() const {
    return m_leaving.empty() ? std::nullopt : std::optional<std::int64_t>(m_leaving.front().dts);
  }

private:
  struct Leaving {
    std::size_t bytes;
    std::int64_t dts;
  };

  std::size_t m_size;
  std::size_t m_fullness = 0;
  std::deque<Leaving> m_leaving;
};

} // namespace korvane::program_stream
