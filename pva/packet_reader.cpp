#include "pva/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/file.h"
#include "pva/header_check.h"
#include "pva/pva_packet.h"

namespace korvane {

void PacketReader::EndWith(InputEnd::Reason reason) {
  m_ended = true;
  m_end.reason = reason;
}

// Packets handed out in place lie in the file's block until it is refilled,
// those gathered in the caller's buffer or in the window until either is used
// again: whoever holds on to them hears of it first.
void PacketReader::BeforeOverwrite() {
  if (m_holder)
    m_holder->BeforeOverwrite();
  m_handedToBlockEnd = false;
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
  const bool resync = m_policy == ReadPolicy::Resync;
  if (resync && m_position < m_fill) {
    BeforeOverwrite();
    return NextResyncing(); // the bytes the search read ahead come first
  }
  const std::uint64_t offset = m_end.offset;

  // Almost every packet lies whole in the block the file has read: no copy.
  if (m_handedToBlockEnd)
    BeforeOverwrite(); // the block is used up, and Unread refills it
  std::size_t unread = 0;
  std::uint8_t* const inPlace = m_input.Unread(unread);
  if (unread >= PVA_HEADER_SIZE && (resync ? CheckPacketHeader(inPlace) == HeaderFault::None : HasPvaSync(inPlace))) {
    const std::size_t total = PVA_HEADER_SIZE + PvaPacketHeader::Parse(inPlace).payloadLength;
    if (total <= PVA_MAX_PACKET_SIZE && total <= unread) {
      m_input.Skip(total);
      m_end.offset += total;
      m_handedToBlockEnd = total == unread;
      return ReadPacket{inPlace, total, offset};
    }
  }
  // Reading from here on may refill the block and uses the buffer or the
  // window.
  BeforeOverwrite();
  if (resync)
    return NextResyncing();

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

// Reads into the window until it holds count bytes or the file has no more;
// only what is needed, so that the window empties at a packet's end and
// reading goes back to the file's own blocks.
bool PacketReader::Have(std::size_t count) {
  if (m_fill - m_position >= count)
    return true;
  if (m_position > 0) {
    std::memmove(m_window.data(), m_window.data() + m_position, m_fill - m_position);
    m_fill -= m_position;
    m_position = 0;
  }
  while (!m_inputDrained && m_fill < count) {
    const std::size_t got = m_input.Read(m_window.data() + m_fill, count - m_fill);
    if (got == 0)
      m_inputDrained = true;
    m_fill += got;
  }
  return m_fill >= count;
}

void PacketReader::StepOver(ReadPacket& packet, std::size_t count) {
  if (packet.skipped == 0)
    packet.skippedAt = m_end.offset;
  packet.skipped += count;
  m_position += count;
  m_end.offset += count;
}

// The next trusted packet from where the packet before ended, stepping over
// damage: a header that fails is not taken, and the search goes on from its
// second byte for a valid header followed by another one (or by the end).
std::optional<ReadPacket> PacketReader::NextResyncing() {
  // Two packets and a header: enough to judge a header and the one behind it.
  constexpr std::size_t kJudged = 2 * PVA_MAX_PACKET_SIZE + PVA_HEADER_SIZE;
  if (m_window.empty())
    m_window.resize(kJudged);
  ReadPacket packet;
  bool searching = false;
  for (;;) {
    if (!Have(PVA_HEADER_SIZE)) {
      // A header fragment, or damage, up to the end of the input.
      StepOver(packet, m_fill - m_position);
      m_end.skipped = packet.skipped;
      m_end.skippedAt = packet.skippedAt;
      EndWith(InputEnd::Reason::EndOfInput);
      return std::nullopt;
    }
    if (!searching && CheckPacketHeader(m_window.data() + m_position) == HeaderFault::None) {
      const std::size_t total = PVA_HEADER_SIZE + PvaPacketHeader::Parse(m_window.data() + m_position).payloadLength;
      Have(total);
      packet.bytes = m_window.data() + m_position;
      packet.length = std::min(total, m_fill - m_position);
      packet.offset = m_end.offset;
      if (packet.length < total) {
        const std::size_t payload = packet.length - PVA_HEADER_SIZE;
        packet.bytes[6] = static_cast<std::uint8_t>(payload >> 8);
        packet.bytes[7] = static_cast<std::uint8_t>(payload);
        m_end.cutShortBytes = packet.length;
        m_end.tailHandedOn = true;
      }
      m_position += packet.length;
      m_end.offset += packet.length;
      return packet;
    }
    Have(kJudged);
    const std::span<const std::uint8_t> bytes{m_window.data() + m_position, m_fill - m_position};
    const ResyncPoint point = FindResyncPoint(bytes, m_inputDrained, searching ? 0 : 1);
    StepOver(packet, point.offset);
    searching = !point.found;
  }
}

} // namespace korvane
