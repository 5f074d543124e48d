#pragma once

#include <cstdint>

namespace korvane::codec {

// Figures of the ISO/IEC 13818-1 program stream.

// Start codes: packet_start_code_prefix, then one byte saying what follows.
inline constexpr std::uint32_t kStartCodeSize = 4;
// packet_start_code_prefix, 2.4.3.6 (Table 2-17): opens every start code.
inline constexpr std::uint32_t kPacketStartCodePrefix = 0x000001;
// pack_start_code, 2.5.3.4 (Table 2-33): opens a pack header.
inline constexpr std::uint32_t kPackStartCode = 0x000001BA;
// system_header_start_code, 2.5.3.6 (Table 2-34): opens the system header.
inline constexpr std::uint32_t kSystemHeaderStartCode = 0x000001BB;
// MPEG_program_end_code, 2.5.3.2 (Table 2-31): closes every output file.
inline constexpr std::uint32_t kProgramEndCode = 0x000001B9;

// stream_id, 2.4.3.7 (Table 2-18): the first MPEG audio stream ('110x xxxx')
// and the first MPEG video stream ('1110 xxxx').
inline constexpr std::uint8_t kAudioStreamId = 0xC0;
inline constexpr std::uint8_t kVideoStreamId = 0xE0;
// private_stream_1, padding_stream and private_stream_2 (Table 2-18), and the
// stream_id values of the system header that stand for all audio streams and
// all video streams (2.5.3.6).
inline constexpr std::uint8_t kPrivateStream1Id = 0xBD;
inline constexpr std::uint8_t kPaddingStreamId = 0xBE;
inline constexpr std::uint8_t kPrivateStream2Id = 0xBF;
inline constexpr std::uint8_t kAllAudioStreamsId = 0xB8;
inline constexpr std::uint8_t kAllVideoStreamsId = 0xB9;

// Header sizes; the writers of the header codec are held to them.
inline constexpr std::uint32_t kPackHeaderSize = 14;                       // pack header without stuffing
inline constexpr std::uint32_t kPesPrefixSize = 6;                         // start code, stream_id, PES_packet_length
inline constexpr std::uint32_t kPesHeaderSize = 9;                         // ... two flag bytes, PES_header_data_length
inline constexpr std::uint32_t kPesHeaderWithPtsSize = 14;                 // ... and the 5-byte PTS field
inline constexpr std::uint32_t kPesHeaderWithPtsDtsSize = 19;              // ... and the 5-byte DTS field
inline constexpr std::uint32_t kLargestPesTotal = 0xFFFF + kPesPrefixSize; // PES_packet_length at its largest
inline constexpr std::uint32_t kPesExtensionSize = 3; // PES_extension flags and the P-STD_buffer fields

// Writes a start code at dest, big-endian; returns its size.
constexpr std::uint32_t WriteStartCode(std::uint8_t* dest, std::uint32_t code) {
  dest[0] = static_cast<std::uint8_t>(code >> 24);
  dest[1] = static_cast<std::uint8_t>(code >> 16);
  dest[2] = static_cast<std::uint8_t>(code >> 8);
  dest[3] = static_cast<std::uint8_t>(code);
  return kStartCodeSize;
}

} // namespace korvane::codec
