#include "program_stream/buffer_model.h"

namespace korvane::program_stream {

void BufferModel::DecodeUntil(std::int64_t time) {
  while (!m_leaving.empty() && m_leaving.front().dts <= time) {
    m_fullness -= m_leaving.front().bytes;
    m_leaving.pop_front();
  }
}

std::optional<std::int64_t> BufferModel::NextDecoding() const {
  if (m_leaving.empty())
    return std::nullopt;
  return m_leaving.front().dts;
}

} // namespace korvane::program_stream
