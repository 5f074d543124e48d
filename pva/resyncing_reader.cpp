#include "pva/resyncing_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/file.h"
#include "pva/header_check.h"

namespace korvane {

bool ResyncingPacketReader::Have(std::size_t count) {
  if (m_fill - m_position >= count)
    return true;
  if (m_position > 0) {
    std::memmove(m_window.data(), m_window.data() + m_position, m_fill - m_position);
    m_base += m_position;
    m_fill -= m_position;
    m_position = 0;
  }
  while (!m_ended && m_fill < count) {
    const std::size_t got = m_input.Read(m_window.data() + m_fill, m_window.size() - m_fill);
    if (got == 0)
      m_ended = true;
    m_fill += got;
  }
  return m_fill >= count;
}

void ResyncingPacketReader::Skip(Result& result, std::size_t count) {
  if (result.skipped == 0)
    result.skippedAt = Consumed();
  result.skipped += count;
  m_position += count;
}

ResyncingPacketReader::Result ResyncingPacketReader::Next() {
  Result result;
  bool searching = false;
  for (;;) {
    if (!Have(PVA_HEADER_SIZE)) {
      Skip(result, m_fill - m_position); // a header fragment at the end
      return result;
    }
    std::uint8_t* const at = m_window.data() + m_position;
    if (!searching && CheckPacketHeader(at) == HeaderFault::None) {
      const std::size_t total = PVA_HEADER_SIZE + PvaPacketHeader::Parse(at).payloadLength;
      Have(total);
      std::uint8_t* const packet = m_window.data() + m_position;
      const std::size_t length = std::min(total, m_fill - m_position);
      result.packet = true;
      result.bytes = packet;
      result.length = length;
      result.offset = Consumed();
      if (length < total) {
        result.cutShort = true;
        const std::size_t payload = length - PVA_HEADER_SIZE;
        packet[6] = static_cast<std::uint8_t>(payload >> 8);
        packet[7] = static_cast<std::uint8_t>(payload);
      }
      m_position += length;
      return result;
    }
    // Enough to judge a header and the one behind its packet.
    Have(2 * PVA_MAX_PACKET_SIZE + PVA_HEADER_SIZE);
    const std::span<const std::uint8_t> bytes{m_window.data() + m_position, m_fill - m_position};
    const ResyncPoint point = FindResyncPoint(bytes, m_ended, searching ? 0 : 1);
    Skip(result, point.offset);
    searching = !point.found;
  }
}

} // namespace korvane
