// ISO/IEC 13818-1 program stream headers, written byte by byte, big-endian.

#include "mpeg/pva_muxer.h"
#include "mpeg/time_stamp.h"

namespace korvane {
namespace {

constexpr std::uint8_t kPtsOnlyPrefix = 0x2;      // '0010'
constexpr std::uint8_t kPtsBeforeDtsPrefix = 0x3; // '0011'
constexpr std::uint8_t kDtsPrefix = 0x1;          // '0001'
constexpr std::size_t kPesFlagsSize = 8;          // start code, stream_id, PES_packet_length, two flag bytes
constexpr std::size_t kPesWithPtsSize = 14;       // ... PES_header_data_length and the 5-byte PTS field

// PTS/DTS field: prefix, bits 32-30, marker / 29-22 / 21-15, marker / 14-7 / 6-0, marker.
void WriteTimeStampField(std::uint8_t* field, std::uint8_t prefix, std::int64_t stamp) {
  const std::uint64_t v = ToTimeStamp(stamp);
  field[0] = static_cast<std::uint8_t>((prefix << 4) | ((v >> 29) & 0x0E) | 0x01);
  field[1] = static_cast<std::uint8_t>(v >> 22);
  field[2] = static_cast<std::uint8_t>(((v >> 14) & 0xFE) | 0x01);
  field[3] = static_cast<std::uint8_t>(v >> 7);
  field[4] = static_cast<std::uint8_t>(((v << 1) & 0xFE) | 0x01);
}

} // namespace

int CPvaMuxer::WritePackHeader(std::uint8_t* dest, std::int64_t scr, std::uint32_t bitRate,
                               std::uint8_t stuffingLength) {
  const std::uint64_t base = ToTimeStamp(scr); // system_clock_reference_extension is always 0
  // Whole bytes per second, rounded to units of 50 bytes per second.
  const std::uint32_t muxRate = ((bitRate / 8 + 25) / 50) & 0x3FFFFF;
  const std::uint8_t stuffing = stuffingLength & 0x07;

  dest[0] = 0x00; // pack_start_code
  dest[1] = 0x00;
  dest[2] = 0x01;
  dest[3] = 0xBA;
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
    dest[14 + i] = 0xFF; // stuffing_byte
  return 14 + stuffing;
}

// Announces one MPEG audio stream (0xC0) and one MPEG video stream (0xE0).
int CPvaMuxer::WriteSystemHeader(std::uint8_t* dest) {
  constexpr std::uint8_t kSystemHeader[] = {
      0x00, 0x00, 0x01, 0xBB, // system_header_start_code
      0x00, 0x0C,             // header_length 12
      0x80, 0xC3, 0x51,       // marker_bit, rate_bound 25000, marker_bit
      0x04,                   // audio_bound 1, fixed_flag 0, CSPS_flag 0
      0xE1,                   // system_audio_lock_flag, system_video_lock_flag, marker_bit, video_bound 1
      0x7F,                   // packet_rate_restriction_flag 0, reserved_bits
      0xC0, 0xC0, 0x40,       // stream_id C0, P-STD_buffer_bound_scale 0, P-STD_buffer_size_bound 64
      0xE0, 0xE1, 0x5E,       // stream_id E0, P-STD_buffer_bound_scale 1, P-STD_buffer_size_bound 350
  };
  for (std::size_t i = 0; i < sizeof kSystemHeader; ++i)
    dest[i] = kSystemHeader[i];
  return static_cast<int>(sizeof kSystemHeader);
}

int CPvaMuxer::WritePesHeader(std::uint8_t* dest, std::uint8_t streamId, std::uint16_t payloadLength, std::int64_t pts,
                              std::int64_t dts) {
  const bool hasPts = pts != kNoTimeStamp;
  const bool hasDts = hasPts && dts != kNoTimeStamp; // a DTS without a PTS is not written
  const std::uint8_t headerDataLength = hasDts ? 10 : hasPts ? 5 : 0;
  const auto pesPacketLength = static_cast<std::uint16_t>(payloadLength + 3 + headerDataLength);

  dest[0] = 0x00; // packet_start_code_prefix
  dest[1] = 0x00;
  dest[2] = 0x01;
  dest[3] = streamId;
  dest[4] = static_cast<std::uint8_t>(pesPacketLength >> 8); // PES_packet_length
  dest[5] = static_cast<std::uint8_t>(pesPacketLength);
  dest[6] = 0x81; // '10', not scrambled, no priority, no alignment, no copyright, original_or_copy 1
  dest[7] = hasDts ? 0xC0 : hasPts ? 0x80 : 0x00; // PTS_DTS_flags, no other optional fields
  dest[8] = headerDataLength;                     // PES_header_data_length
  if (hasPts)
    WriteTimeStampField(dest + 9, hasDts ? kPtsBeforeDtsPrefix : kPtsOnlyPrefix, pts);
  if (hasDts)
    WriteTimeStampField(dest + 14, kDtsPrefix, dts);
  return 9 + headerDataLength;
}

// Takes the prefix 00 00 01 and any stream_id from C0 up as a PES header; the
// PTS field is taken as it stands, prefix and marker bits unchecked.
std::int64_t CPvaMuxer::ReadPts(const std::uint8_t* pes, std::size_t available) {
  if (available < kPesFlagsSize)
    return kNoTimeStamp;
  if (pes[0] != 0x00 || pes[1] != 0x00 || pes[2] != 0x01)
    return kNoTimeStamp;
  if ((pes[3] & 0xC0) != 0xC0)
    return kNoTimeStamp;
  if ((pes[7] & 0x80) == 0) // first bit of PTS_DTS_flags
    return kNoPtsInHeader;
  if (available < kPesWithPtsSize)
    return kNoTimeStamp;
  return static_cast<std::int64_t>((std::uint64_t{pes[9] & 0x0Eu} << 29) | (std::uint64_t{pes[10]} << 22) |
                                   (std::uint64_t{pes[11] & 0xFEu} << 14) | (std::uint64_t{pes[12]} << 7) |
                                   (std::uint64_t{pes[13]} >> 1));
}

// Rewrites the PTS field in place; its prefix ('0010' or '0011') stays.
void CPvaMuxer::WritePts(std::uint8_t* pes, std::int64_t pts) {
  WriteTimeStampField(pes + 9, static_cast<std::uint8_t>(pes[9] >> 4), pts);
}

} // namespace korvane
