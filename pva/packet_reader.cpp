#include "pva/packet_reader.h"

#include "platform/file.h"
#include "pva/pva_packet.h"

namespace korvane {

void PacketReader::EndWith(InputEnd::Reason reason) {
  m_ended = true;
  m_end.reason = reason;
}

void PacketReader::Stop() {
  if (!m_ended)
    EndWith(InputEnd::Reason::Stopped);
}

std::optional<ReadPacket> PacketReader::Next(std::uint8_t* buffer) {
  if (m_ended)
    return std::nullopt;
  if (m_end.tailHandedOn) { // the packet before was the cut-short last one
    EndWith(InputEnd::Reason::EndOfInput);
    return std::nullopt;
  }
  const std::uint64_t offset = m_end.offset;

  // Almost every packet lies whole in the block the file has read: no copy.
  std::size_t unread = 0;
  std::uint8_t* const inPlace = m_input.Unread(unread);
  if (unread >= PVA_HEADER_SIZE && HasPvaSync(inPlace)) {
    const std::size_t total = PVA_HEADER_SIZE + PvaPacketHeader::Parse(inPlace).payloadLength;
    if (total <= PVA_MAX_PACKET_SIZE && total <= unread) {
      m_input.Skip(total);
      m_end.offset += total;
      return ReadPacket{inPlace, total, offset};
    }
  }

  const std::size_t got = m_input.Read(buffer, PVA_HEADER_SIZE);
  if (got < PVA_HEADER_SIZE) {
    // A header cut short: its bytes are the tail, and end the input.
    m_end.offset += got;
    m_end.cutShortBytes = got;
    EndWith(InputEnd::Reason::EndOfInput);
    return std::nullopt;
  }
  if (!HasPvaSync(buffer)) {
    EndWith(InputEnd::Reason::BadSync);
    return std::nullopt;
  }
  const std::size_t payloadLength = PvaPacketHeader::Parse(buffer).payloadLength;
  if (payloadLength > PVA_MAX_PAYLOAD_SIZE) {
    EndWith(InputEnd::Reason::Oversized);
    return std::nullopt;
  }

  const std::size_t payload = m_input.Read(buffer + PVA_HEADER_SIZE, payloadLength);
  const std::size_t total = PVA_HEADER_SIZE + payload;
  m_end.offset += total;
  if (payload < payloadLength) {
    buffer[6] = static_cast<std::uint8_t>(payload >> 8);
    buffer[7] = static_cast<std::uint8_t>(payload);
    m_end.cutShortBytes = total;
    m_end.tailHandedOn = true;
  }
  return ReadPacket{buffer, total, offset};
}

} // namespace korvane
