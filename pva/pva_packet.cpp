#include "pva/pva_packet.h"

#include "platform/file.h"

namespace korvane {

PvaPacketReader::Result PvaPacketReader::Next(std::uint8_t* buffer) {
  if (m_ended)
    return {Status::EndOfInput, 0, 0, false};

  // Almost every packet lies whole in the block the file has read: no copy.
  std::size_t unread = 0;
  std::uint8_t* const inPlace = m_input.Unread(unread);
  if (unread >= PVA_HEADER_SIZE && HasPvaSync(inPlace)) {
    const std::size_t total = PVA_HEADER_SIZE + PvaPacketHeader::Parse(inPlace).payloadLength;
    if (total <= PVA_MAX_PACKET_SIZE && total <= unread) {
      m_input.Skip(total);
      return {Status::Packet, total, total, false, inPlace};
    }
  }

  std::size_t got = m_input.Read(buffer, PVA_HEADER_SIZE);
  if (got < PVA_HEADER_SIZE) {
    m_ended = true;
    return {Status::EndOfInput, 0, got, got > 0};
  }
  if (!HasPvaSync(buffer))
    return {Status::BadSync, 0, got, false};

  std::size_t payloadLength = PvaPacketHeader::Parse(buffer).payloadLength;
  if (payloadLength > PVA_MAX_PAYLOAD_SIZE)
    return {Status::Oversized, 0, got, false};

  std::size_t payload = m_input.Read(buffer + PVA_HEADER_SIZE, payloadLength);
  const bool cutShort = payload < payloadLength;
  if (cutShort) {
    m_ended = true;
    buffer[6] = static_cast<std::uint8_t>(payload >> 8);
    buffer[7] = static_cast<std::uint8_t>(payload);
  }
  return {Status::Packet, PVA_HEADER_SIZE + payload, got + payload, cutShort, buffer};
}

} // namespace korvane
