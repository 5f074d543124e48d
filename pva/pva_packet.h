#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// A PVA packet: an 8-byte header followed by payloadLength bytes.
//
//   byte 0-1  sync 'A' 'V' (0x41 0x56)
//   byte 2    streamId: 1 video, 2 audio, anything else is skipped
//   byte 3-4  not interpreted
//   byte 5    flags: 0x10 time stamp / PES start, bits 0-1 video pre-bytes
//   byte 6-7  payloadLength, big-endian
inline constexpr std::uint8_t PVA_SYNC_0 = 0x41;
inline constexpr std::uint8_t PVA_SYNC_1 = 0x56;
inline constexpr std::uint8_t PVA_STREAM_VIDEO = 1;
inline constexpr std::uint8_t PVA_STREAM_AUDIO = 2;
inline constexpr std::uint8_t PVA_FLAG_PTS = 0x10;
inline constexpr std::uint8_t PVA_PRE_BYTES_MASK = 0x03;
inline constexpr std::size_t PVA_HEADER_SIZE = 8;
inline constexpr std::size_t PVA_MAX_PACKET_SIZE = 6144;
inline constexpr std::size_t PVA_MAX_PAYLOAD_SIZE = PVA_MAX_PACKET_SIZE - PVA_HEADER_SIZE;

// The header fields the system interprets, taken byte by byte from a packet.
struct PvaPacketHeader {
  std::uint8_t streamId = 0;
  std::uint8_t flags = 0;
  std::uint16_t payloadLength = 0;

  static PvaPacketHeader Parse(const std::uint8_t* packet) {
    return {packet[2], packet[5], static_cast<std::uint16_t>((packet[6] << 8) | packet[7])};
  }
  bool HasPts() const { return (flags & PVA_FLAG_PTS) != 0; }
  // Pre-bytes only count on a video packet that carries a time stamp.
  unsigned PreBytes() const { return HasPts() ? (flags & PVA_PRE_BYTES_MASK) : 0u; }
};

// A video packet with a time stamp begins its payload with this field: the
// low 32 bits of the PTS, big-endian.
inline constexpr std::size_t PVA_VIDEO_STAMP_SIZE = 4;
inline std::uint32_t ReadVideoStampField(const std::uint8_t* payload) {
  return (std::uint32_t{payload[0]} << 24) | (std::uint32_t{payload[1]} << 16) | (std::uint32_t{payload[2]} << 8) |
         payload[3];
}

inline bool HasPvaSync(const std::uint8_t* packet) { return packet[0] == PVA_SYNC_0 && packet[1] == PVA_SYNC_1; }

} // namespace korvane
