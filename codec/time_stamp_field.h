#pragma once

// The 5-byte PTS/DTS field of a PES packet header (ISO/IEC 13818-1, 2.4.3.7),
// read and written in place.

#include <cstddef>
#include <cstdint>

#include "codec/program_stream.h"
#include "codec/time_stamp.h"

namespace korvane::codec {

inline constexpr std::int64_t kNoTimeStamp = -1;   // an absent PTS or DTS
inline constexpr std::int64_t kNoPtsInHeader = -2; // ReadPts: a PES header without a PTS

inline constexpr std::uint8_t kPtsOnlyPrefix = 0x2;      // '0010'
inline constexpr std::uint8_t kPtsBeforeDtsPrefix = 0x3; // '0011'
inline constexpr std::uint8_t kDtsPrefix = 0x1;          // '0001'
inline constexpr std::size_t kPesFlagsSize = 8;          // start code, stream_id, PES_packet_length, two flag bytes

// prefix, bits 32-30, marker_bit / 29-22 / 21-15, marker_bit / 14-7 / 6-0, marker_bit.
constexpr void WriteTimeStampField(std::uint8_t* field, std::uint8_t prefix, std::int64_t stamp) {
  const std::uint64_t v = ToTimeStamp(stamp);
  field[0] = static_cast<std::uint8_t>((std::uint64_t{prefix} << 4) | ((v >> 29) & 0x0E) | 0x01);
  field[1] = static_cast<std::uint8_t>(v >> 22);
  field[2] = static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 0x01);
  field[3] = static_cast<std::uint8_t>(v >> 7);
  field[4] = static_cast<std::uint8_t>(((v << 1) & 0xFE) | 0x01);
}

// The 33-bit value of a time-stamp field, taken as it stands: prefix and
// marker bits unchecked.
constexpr std::int64_t ReadTimeStampField(const std::uint8_t* field) {
  return static_cast<std::int64_t>((std::uint64_t{field[0] & 0x0Eu} << 29) | (std::uint64_t{field[1]} << 22) |
                                   (std::uint64_t{field[2] & 0xFEu} << 14) | (std::uint64_t{field[3]} << 7) |
                                   (std::uint64_t{field[4]} >> 1));
}

// The PTS of the PES packet at pes, of which available bytes are present: the
// PTS, kNoTimeStamp when the bytes are no accepted PES header (the prefix
// 00 00 01 and a stream_id from C0 up) or too short to hold the fields read,
// kNoPtsInHeader when the header carries no PTS.
constexpr std::int64_t ReadPts(const std::uint8_t* pes, std::size_t available) {
  if (available < kPesFlagsSize)
    return kNoTimeStamp;
  const std::uint32_t prefix = (std::uint32_t{pes[0]} << 16) | (std::uint32_t{pes[1]} << 8) | pes[2];
  if (prefix != kPacketStartCodePrefix)
    return kNoTimeStamp;
  if ((pes[3] & 0xC0) != 0xC0) // stream_id below the audio and video streams
    return kNoTimeStamp;
  if ((pes[7] & 0x80) == 0) // first bit of PTS_DTS_flags
    return kNoPtsInHeader;
  if (available < kPesHeaderWithPtsSize)
    return kNoTimeStamp;
  return ReadTimeStampField(pes + kPesHeaderSize);
}

// Rewrites the PTS field of the PES packet at pes in place; its prefix ('0010'
// or '0011') and a DTS behind it stay.
constexpr void WritePts(std::uint8_t* pes, std::int64_t pts) {
  WriteTimeStampField(pes + kPesHeaderSize, static_cast<std::uint8_t>(pes[kPesHeaderSize] >> 4), pts);
}

} // namespace korvane::codec
