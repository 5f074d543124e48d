#pragma once

#include <cstdint>

namespace korvane {

// Figures of the program stream the converter writes.

inline constexpr std::uint32_t kPackHeaderSize = 14;   // pack header without stuffing
inline constexpr std::uint32_t kSystemHeaderSize = 18; // in the first pack of a stream
inline constexpr std::uint32_t kPesPrefixSize = 6;     // start code, stream_id, PES_packet_length
inline constexpr std::uint32_t kLargestPesTotal = 0xFFFF + kPesPrefixSize;

// program_mux_rate 10000 (units of 50 bytes/s): a pack's rate until it is known.
inline constexpr std::uint32_t kNominalBitRate = 4000000;

// The audio PES packet that opens a pack is presented this many 90 kHz ticks
// (100 ms) after the pack's SCR; the first one of a stream at 9000.
inline constexpr std::int64_t kAudioPtsLead = 9000;

// MPEG_program_end_code, ISO/IEC 13818-1 2.5.3.2: closes every output file.
inline constexpr std::uint8_t kProgramEndCode[4] = {0x00, 0x00, 0x01, 0xB9};

inline constexpr std::uint8_t kVideoStreamId = 0xE0;    // MPEG video stream 0
inline constexpr std::uint32_t kVideoPesPayload = 2048; // payload of a video PES packet between time stamps

} // namespace korvane
