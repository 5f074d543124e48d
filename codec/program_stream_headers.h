#pragma once

// ISO/IEC 13818-1 program stream headers, written field by field, big-endian.
// Each writer fills the caller's bytes from dest on and returns the count; none
// checks the room behind dest, which the caller provides (the sizes are in
// program_stream.h). They are constexpr so that the sizes they write are
// checked at compile time, below.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/program_stream.h"
#include "codec/time_stamp.h"
#include "codec/time_stamp_field.h"

namespace korvane::codec {

// program_mux_rate from a bit rate: whole bytes per second, rounded to units of
// 50 bytes per second (a half upward), cut to the field's 22 bits.
constexpr std::uint32_t ProgramMuxRate(std::uint32_t bitRate) { return ((bitRate / 8 + 25) / 50) & 0x3FFFFF; }

// pack_header (2.5.3.3): 14 bytes and stuffingLength % 8 stuffing bytes. The
// system_clock_reference_extension is 0, so the 27 MHz SCR is scr * 300.
constexpr std::size_t WritePackHeader(std::uint8_t* dest, std::int64_t scr, std::uint32_t bitRate,
                                      std::uint8_t stuffingLength) {
  const std::uint64_t base = ToTimeStamp(scr);
  const std::uint32_t muxRate = ProgramMuxRate(bitRate);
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
  return kPackHeaderSize + stuffing;
}

// One stream_id loop entry of the system header.
struct SystemHeaderStream {
  std::uint8_t streamId = 0;
  bool bufferBoundScale = false;     // P-STD_buffer_bound_scale: units of 128 bytes (0) or 1024 bytes (1)
  std::uint16_t bufferSizeBound = 0; // P-STD_buffer_size_bound, 13 bits
};

// The fields of a system header (2.5.3.5), in bitstream order.
struct SystemHeaderFields {
  std::uint32_t rateBound = 0; // 22 bits, units of 50 bytes per second
  std::uint8_t audioBound = 0; // 6 bits
  bool fixedFlag = false;
  bool cspsFlag = false;
  bool systemAudioLockFlag = false;
  bool systemVideoLockFlag = false;
  std::uint8_t videoBound = 0; // 5 bits
  bool packetRateRestrictionFlag = false;
  std::span<const SystemHeaderStream> streams;
};

constexpr std::size_t SystemHeaderSize(std::size_t streamCount) { return 12 + 3 * streamCount; }

// system_header (2.5.3.5): 12 bytes and 3 per stream.
constexpr std::size_t WriteSystemHeader(std::uint8_t* dest, const SystemHeaderFields& fields) {
  const std::size_t size = SystemHeaderSize(fields.streams.size());
  const auto headerLength = static_cast<std::uint16_t>(size - kPesPrefixSize); // the bytes behind header_length
  const std::uint32_t rateBound = fields.rateBound & 0x3FFFFF;

  WriteStartCode(dest, kSystemHeaderStartCode);
  dest[4] = static_cast<std::uint8_t>(headerLength >> 8); // header_length
  dest[5] = static_cast<std::uint8_t>(headerLength);
  dest[6] = static_cast<std::uint8_t>(0x80 | (rateBound >> 15));         // marker_bit, rate_bound 21-15
  dest[7] = static_cast<std::uint8_t>(rateBound >> 7);                   // rate_bound 14-7
  dest[8] = static_cast<std::uint8_t>(((rateBound << 1) & 0xFE) | 0x01); // rate_bound 6-0, marker_bit
  // audio_bound, fixed_flag, CSPS_flag
  dest[9] = static_cast<std::uint8_t>(((fields.audioBound & 0x3F) << 2) | (fields.fixedFlag ? 0x02 : 0) |
                                      (fields.cspsFlag ? 0x01 : 0));
  // system_audio_lock_flag, system_video_lock_flag, marker_bit, video_bound
  dest[10] = static_cast<std::uint8_t>((fields.systemAudioLockFlag ? 0x80 : 0) |
                                       (fields.systemVideoLockFlag ? 0x40 : 0) | 0x20 | (fields.videoBound & 0x1F));
  dest[11] = static_cast<std::uint8_t>((fields.packetRateRestrictionFlag ? 0x80 : 0) | 0x7F); // reserved_bits
  std::size_t at = 12;
  for (const SystemHeaderStream& stream : fields.streams) {
    dest[at] = stream.streamId; // stream_id
    // '11', P-STD_buffer_bound_scale, P-STD_buffer_size_bound 12-8
    dest[at + 1] =
        static_cast<std::uint8_t>(0xC0 | (stream.bufferBoundScale ? 0x20 : 0) | ((stream.bufferSizeBound >> 8) & 0x1F));
    dest[at + 2] = static_cast<std::uint8_t>(stream.bufferSizeBound); // P-STD_buffer_size_bound 7-0
    at += 3;
  }
  return size;
}

// PES packet header (2.4.3.6) with PTS and DTS only: 9, 14 or 19 bytes. A time
// stamp is present unless it is kNoTimeStamp; a DTS without a PTS is not
// written. PES_packet_length counts payloadLength bytes behind the header.
constexpr std::size_t WritePesHeader(std::uint8_t* dest, std::uint8_t streamId, std::uint16_t payloadLength,
                                     std::int64_t pts, std::int64_t dts) {
  const bool hasPts = pts != kNoTimeStamp;
  const bool hasDts = hasPts && dts != kNoTimeStamp;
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
  return headerSize;
}

// The P-STD_buffer fields of a PES extension (2.4.3.7): the size of the
// stream's buffer in the program stream system target decoder.
struct PstdBuffer {
  bool scale = false;     // P-STD_buffer_scale: units of 128 bytes (0) or 1024 bytes (1)
  std::uint16_t size = 0; // P-STD_buffer_size, 13 bits
};

// What a PES packet header of an audio or video stream carries.
struct PesHeaderFields {
  std::uint8_t streamId = kVideoStreamId;
  std::uint16_t payloadLength = 0; // the PES_packet_data_bytes behind the header
  std::int64_t pts = kNoTimeStamp; // absent when kNoTimeStamp
  std::int64_t dts = kNoTimeStamp; // written only with a PTS, and only when it differs from it
  bool dataAlignment = false;      // data_alignment_indicator: an access unit starts the payload
  bool hasPstdBuffer = false;      // a PES extension with the P-STD_buffer fields
  PstdBuffer pstdBuffer;
  std::uint8_t stuffing = 0; // stuffing_byte count, at most kMostPesStuffing
};

inline constexpr std::uint8_t kMostPesStuffing = 32;

// The size of the header WritePesHeader writes for fields.
constexpr std::size_t PesHeaderSize(const PesHeaderFields& fields) {
  const bool hasPts = fields.pts != kNoTimeStamp;
  const bool hasDts = hasPts && fields.dts != kNoTimeStamp && fields.dts != fields.pts;
  return kPesHeaderSize + (hasPts ? 5u : 0u) + (hasDts ? 5u : 0u) + (fields.hasPstdBuffer ? kPesExtensionSize : 0u) +
         std::min(fields.stuffing, kMostPesStuffing);
}

// PES packet header (2.4.3.6) with PTS, DTS, the P-STD_buffer fields and
// stuffing bytes, as fields asks. PES_packet_length counts payloadLength
// bytes behind the header.
constexpr std::size_t WritePesHeader(std::uint8_t* dest, const PesHeaderFields& fields) {
  const bool hasPts = fields.pts != kNoTimeStamp;
  const bool hasDts = hasPts && fields.dts != kNoTimeStamp && fields.dts != fields.pts;
  const std::size_t headerSize = PesHeaderSize(fields);
  const auto headerDataLength = static_cast<std::uint8_t>(headerSize - kPesHeaderSize);
  const auto pesPacketLength = static_cast<std::uint16_t>(fields.payloadLength + headerSize - kPesPrefixSize);

  WriteStartCode(dest, (kPacketStartCodePrefix << 8) | fields.streamId); // packet_start_code_prefix, stream_id
  dest[4] = static_cast<std::uint8_t>(pesPacketLength >> 8);             // PES_packet_length
  dest[5] = static_cast<std::uint8_t>(pesPacketLength);
  // '10', not scrambled, no priority, data_alignment_indicator, no copyright, original_or_copy 1
  dest[6] = static_cast<std::uint8_t>(0x81 | (fields.dataAlignment ? 0x04 : 0));
  // PTS_DTS_flags, no ESCR, ES rate, trick mode, copy info or CRC, PES_extension_flag
  dest[7] = static_cast<std::uint8_t>((hasDts ? 0xC0 : hasPts ? 0x80 : 0x00) | (fields.hasPstdBuffer ? 0x01 : 0));
  dest[8] = headerDataLength; // PES_header_data_length
  std::size_t at = kPesHeaderSize;
  if (hasPts) {
    WriteTimeStampField(dest + at, hasDts ? kPtsBeforeDtsPrefix : kPtsOnlyPrefix, fields.pts);
    at += 5;
  }
  if (hasDts) {
    WriteTimeStampField(dest + at, kDtsPrefix, fields.dts);
    at += 5;
  }
  if (fields.hasPstdBuffer) {
    // no PES_private_data, pack_header_field, program_packet_sequence_counter;
    // P-STD_buffer_flag, reserved '111', no PES_extension_flag_2
    dest[at] = 0x1E;
    // '01', P-STD_buffer_scale, P-STD_buffer_size 12-8
    dest[at + 1] =
        static_cast<std::uint8_t>(0x40 | (fields.pstdBuffer.scale ? 0x20 : 0) | ((fields.pstdBuffer.size >> 8) & 0x1F));
    dest[at + 2] = static_cast<std::uint8_t>(fields.pstdBuffer.size); // P-STD_buffer_size 7-0
    at += kPesExtensionSize;
  }
  while (at < headerSize)
    dest[at++] = 0xFF; // stuffing_byte
  return headerSize;
}

// packet_start_code_prefix, stream_id and PES_packet_length: the start of
// every PES packet, and all the header of a padding_stream or
// private_stream_2 packet, whose data follows at once. totalSize counts the
// whole packet, these 6 bytes included.
constexpr std::size_t WritePacketPrefix(std::uint8_t* dest, std::uint8_t streamId, std::uint16_t totalSize) {
  const auto pesPacketLength = static_cast<std::uint16_t>(totalSize - kPesPrefixSize);
  WriteStartCode(dest, (kPacketStartCodePrefix << 8) | streamId); // packet_start_code_prefix, stream_id
  dest[4] = static_cast<std::uint8_t>(pesPacketLength >> 8);      // PES_packet_length
  dest[5] = static_cast<std::uint8_t>(pesPacketLength);
  return kPesPrefixSize;
}

// A padding_stream packet of totalSize bytes (at least kPesPrefixSize):
// padding_byte 0xFF behind its prefix.
constexpr std::size_t WritePaddingPacket(std::uint8_t* dest, std::uint16_t totalSize) {
  WritePacketPrefix(dest, kPaddingStreamId, totalSize);
  for (std::size_t at = kPesPrefixSize; at < totalSize; ++at)
    dest[at] = 0xFF; // padding_byte
  return totalSize;
}

// The whole size of the PES packet at pes: PES_packet_length counts the bytes
// behind it, and the packet has kPesPrefixSize more.
constexpr std::uint32_t PesTotalSize(const std::uint8_t* pes) {
  return ((std::uint32_t{pes[4]} << 8) | pes[5]) + kPesPrefixSize;
}

namespace checks {

// True when write fills exactly size bytes and says so. A writer that wrote
// past them would not compile here.
template <std::size_t size, typename Writer>
constexpr bool WritesExactly(Writer write) {
  std::uint8_t bytes[size] = {};
  return write(bytes) == size;
}

inline constexpr SystemHeaderStream kTwoStreams[] = {{0xC0, false, 64}, {0xE0, true, 350}};

static_assert(WritesExactly<kPackHeaderSize>([](std::uint8_t* d) { return WritePackHeader(d, 0, 0, 0); }));
static_assert(WritesExactly<kPackHeaderSize + 7>([](std::uint8_t* d) { return WritePackHeader(d, -1, 0, 7); }));
static_assert(WritesExactly<SystemHeaderSize(2)>([](std::uint8_t* d) {
  return WriteSystemHeader(d, {.rateBound = 0x3FFFFF, .streams = kTwoStreams});
}));
static_assert(WritesExactly<kPesHeaderSize>([](std::uint8_t* d) {
  return WritePesHeader(d, kVideoStreamId, 0, kNoTimeStamp, kNoTimeStamp);
}));
static_assert(WritesExactly<kPesHeaderWithPtsSize>([](std::uint8_t* d) {
  return WritePesHeader(d, kVideoStreamId, 0, 0, kNoTimeStamp);
}));
static_assert(WritesExactly<kPesHeaderWithPtsDtsSize>([](std::uint8_t* d) {
  return WritePesHeader(d, kVideoStreamId, 0, 0, 0);
}));

static_assert(WritesExactly<kPesHeaderWithPtsDtsSize + kPesExtensionSize + 2>([](std::uint8_t* d) {
  PesHeaderFields fields;
  fields.pts = 0;
  fields.dts = 1;
  fields.hasPstdBuffer = true;
  fields.stuffing = 2;
  return WritePesHeader(d, fields);
}));
static_assert(WritesExactly<kPesHeaderSize + kMostPesStuffing>([](std::uint8_t* d) {
  PesHeaderFields fields;
  fields.stuffing = 255;
  return WritePesHeader(d, fields);
}));
static_assert(WritesExactly<kPesPrefixSize>([](std::uint8_t* d) { return WritePaddingPacket(d, kPesPrefixSize); }));
static_assert(WritesExactly<100>([](std::uint8_t* d) { return WritePaddingPacket(d, 100); }));

} // namespace checks
} // namespace korvane::codec
