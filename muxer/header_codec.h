#pragma once

// ISO/IEC 13818-1 program stream headers, written byte by byte, big-endian.
// The writers are constexpr so that the sizes they write are checked against
// the sizes the rest of the converter relies on, below.

#include <cstddef>
#include <cstdint>

#include "muxer/program_stream.h"
#include "muxer/pva_muxer.h"
#include "muxer/time_stamp.h"

namespace korvane {
namespace header_codec {

constexpr std::uint8_t kPtsOnlyPrefix = 0x2;      // '0010'
constexpr std::uint8_t kPtsBeforeDtsPrefix = 0x3; // '0011'
constexpr std::uint8_t kDtsPrefix = 0x1;          // '0001'
constexpr std::size_t kPesFlagsSize = 8;          // start code, stream_id, PES_packet_length, two flag bytes

// PTS/DTS field: prefix, bits 32-30, marker / 29-22 / 21-15, marker / 14-7 / 6-0, marker.
constexpr void WriteTimeStampField(std::uint8_t* field, std::uint8_t prefix, std::int64_t stamp) {
  const std::uint64_t v = ToTimeStamp(stamp);
  field[0] = static_cast<std::uint8_t>((std::uint64_t{prefix} << 4) | ((v >> 29) & 0x0E) | 0x01);
  field[1] = static_cast<std::uint8_t>(v >> 22);
  field[2] = static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 0x01);
  field[3] = static_cast<std::uint8_t>(v >> 7);
  field[4] = static_cast<std::uint8_t>(((v << 1) & 0xFE) | 0x01);
}

} // namespace header_codec

constexpr int CPvaMuxer::WritePackHeader(std::uint8_t* dest, std::int64_t scr, std::uint32_t bitRate,
                                         std::uint8_t stuffingLength) {
  const std::uint64_t base = ToTimeStamp(scr); // system_clock_reference_extension is always 0
  // Whole bytes per second, rounded to units of 50 bytes per second.
  const std::uint32_t muxRate = ((bitRate / 8 + 25) / 50) & 0x3FFFFF;
  const auto stuffing = static_cast<std::uint8_t>(stuffingLength & 0x07);

  WriteStartCode(dest, kPackStartCode);
  // '01', SCR base 32-30, marker_bit, SCR base 29-28
  dest[4] = static_cast<std::uint8_t>(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 0x03));
  dest[5] = static_cast<std::uint8_t>(base >> 20); // SCR base 27-20
  // SCR base 19-15, marker_bit, SCR base 14-13
  dest[6] = static_cast<std::uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  dest[7] = static_cast<std::uint8_t>(base >> 5); // SCR base 12-5
  // SCR base 4-0, marker_bit, system_clock_reference_extension 8-7
  dest[8] = static_cast<std::uint8_t>(((base << 3) & 0xF8) | 0x04);
  dest[9] = 0x01;                                      // system_clock_reference_extension 6-0, marker_bit
  dest[10] = static_cast<std::uint8_t>(muxRate >> 14); // program_mux_rate 21-14
  dest[11] = static_cast<std::uint8_t>(muxRate >> 6);  // program_mux_rate 13-6
  dest[12] = static_cast<std::uint8_t>(((muxRate << 2) & 0xFC) | 0x03); // 5-0, marker_bit, marker_bit
  dest[13] = static_cast<std::uint8_t>(0xF8 | stuffing);                // reserved '11111', pack_stuffing_length
  for (std::uint8_t i = 0; i < stuffing; ++i)
    dest[kPackHeaderSize + i] = 0xFF; // stuffing_byte
  return static_cast<int>(kPackHeaderSize + stuffing);
}

// Announces one MPEG audio stream and one MPEG video stream.
constexpr int CPvaMuxer::WriteSystemHeader(std::uint8_t* dest) {
  constexpr std::uint8_t kFields[] = {
      0x00,           0x0C,       // header_length 12
      0x80,           0xC3, 0x51, // marker_bit, rate_bound 25000, marker_bit
      0x04,                       // audio_bound 1, fixed_flag 0, CSPS_flag 0
      0xE1,                       // system_audio_lock_flag, system_video_lock_flag, marker_bit, video_bound 1
      0x7F,                       // packet_rate_restriction_flag 0, reserved_bits
      kAudioStreamId, 0xC0, 0x40, // stream_id, P-STD_buffer_bound_scale 0, P-STD_buffer_size_bound 64
      kVideoStreamId, 0xE1, 0x5E, // stream_id, P-STD_buffer_bound_scale 1, P-STD_buffer_size_bound 350
  };
  const std::uint32_t size = WriteStartCode(dest, kSystemHeaderStartCode);
  for (std::size_t i = 0; i < sizeof kFields; ++i)
    dest[size + i] = kFields[i];
  return static_cast<int>(size + sizeof kFields);
}

constexpr int CPvaMuxer::WritePesHeader(std::uint8_t* dest, std::uint8_t streamId, std::uint16_t payloadLength,
                                        std::int64_t pts, std::int64_t dts) {
  using namespace header_codec;
  const bool hasPts = pts != kNoTimeStamp;
  const bool hasDts = hasPts && dts != kNoTimeStamp; // a DTS without a PTS is not written
  const std::uint32_t headerSize = hasDts ? kPesHeaderWithPtsDtsSize : hasPts ? kPesHeaderWithPtsSize : kPesHeaderSize;
  const auto headerDataLength = static_cast<std::uint8_t>(headerSize - kPesHeaderSize);
  const auto pesPacketLength = static_cast<std::uint16_t>(payloadLength + headerSize - kPesPrefixSize);

  WriteStartCode(dest, (kPacketStartCodePrefix << 8) | streamId); // packet_start_code_prefix, stream_id
  dest[4] = static_cast<std::uint8_t>(pesPacketLength >> 8);      // PES_packet_length
  dest[5] = static_cast<std::uint8_t>(pesPacketLength);
  dest[6] = 0x81; // '10', not scrambled, no priority, no alignment, no copyright, original_or_copy 1
  dest[7] = hasDts ? 0xC0 : hasPts ? 0x80 : 0x00; // PTS_DTS_flags, no other optional fields
  dest[8] = headerDataLength;                     // PES_header_data_length
  if (hasPts)
    WriteTimeStampField(dest + kPesHeaderSize, hasDts ? kPtsBeforeDtsPrefix : kPtsOnlyPrefix, pts);
  if (hasDts)
    WriteTimeStampField(dest + kPesHeaderWithPtsSize, kDtsPrefix, dts);
  return static_cast<int>(headerSize);
}

// Takes the prefix 00 00 01 and any stream_id from C0 up as a PES header; the
// PTS field is taken as it stands, prefix and marker bits unchecked.
constexpr std::int64_t CPvaMuxer::ReadPts(const std::uint8_t* pes, std::size_t available) {
  if (available < header_codec::kPesFlagsSize)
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
  return static_cast<std::int64_t>((std::uint64_t{pes[9] & 0x0Eu} << 29) | (std::uint64_t{pes[10]} << 22) |
                                   (std::uint64_t{pes[11] & 0xFEu} << 14) | (std::uint64_t{pes[12]} << 7) |
                                   (std::uint64_t{pes[13]} >> 1));
}

// Rewrites the PTS field in place; its prefix ('0010' or '0011') stays.
constexpr void CPvaMuxer::WritePts(std::uint8_t* pes, std::int64_t pts) {
  header_codec::WriteTimeStampField(pes + kPesHeaderSize, static_cast<std::uint8_t>(pes[kPesHeaderSize] >> 4), pts);
}

// PES_packet_length counts the bytes behind it; the packet has 6 more.
constexpr std::uint32_t CPvaMuxer::PesTotalSize(const std::uint8_t* pes) {
  return ((std::uint32_t{pes[4]} << 8) | pes[5]) + kPesPrefixSize;
}

namespace header_codec {

// True when write fills exactly size bytes and says so. A writer that wrote
// past them would not compile here.
template <std::size_t size, typename Writer>
constexpr bool WritesExactly(Writer write) {
  std::uint8_t bytes[size] = {};
  return static_cast<std::size_t>(write(bytes)) == size;
}

static_assert(WritesExactly<kPackHeaderSize>([](std::uint8_t* d) { return CPvaMuxer::WritePackHeader(d, 0, 0, 0); }));
static_assert(WritesExactly<kPackHeaderSize + 7>([](std::uint8_t* d) {
  return CPvaMuxer::WritePackHeader(d, -1, 0, 7);
}));
static_assert(WritesExactly<kSystemHeaderSize>([](std::uint8_t* d) { return CPvaMuxer::WriteSystemHeader(d); }));
static_assert(WritesExactly<kPesHeaderSize>([](std::uint8_t* d) {
  return CPvaMuxer::WritePesHeader(d, kVideoStreamId, 0, CPvaMuxer::kNoTimeStamp, CPvaMuxer::kNoTimeStamp);
}));
static_assert(WritesExactly<kPesHeaderWithPtsSize>([](std::uint8_t* d) {
  return CPvaMuxer::WritePesHeader(d, kVideoStreamId, 0, 0, CPvaMuxer::kNoTimeStamp);
}));
static_assert(WritesExactly<kPesHeaderWithPtsDtsSize>([](std::uint8_t* d) {
  return CPvaMuxer::WritePesHeader(d, kVideoStreamId, 0, 0, 0);
}));

} // namespace header_codec
} // namespace korvane
