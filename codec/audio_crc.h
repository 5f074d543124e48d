#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane::codec {

// Where crc_check sits in a frame whose protection_bit is '0': right behind
// the 4-byte header; the protected bits of the audio data follow it.
inline constexpr std::size_t kAudioCrcOffset = 4;
inline constexpr std::size_t kAudioCrcBytes = 2;

// The crc_check word of an MPEG audio frame (ISO/IEC 11172-3 2.4.3.1, the same
// in 13818-3): CRC-16 with the generator polynomial X^16 + X^15 + X^2 + 1
// (0x8005), the register preset to all ones, over bits 16 to 31 of the header
// (bitrate_index to emphasis) and then the first protectedBits bits behind
// crc_check. Which bits those are depends on the layer: Layer I protects the
// bit allocation, Layer II the bit allocation and scfsi, Layer III the side
// information. Answers nothing when frame is too short to hold them.
std::optional<std::uint16_t> AudioFrameCrc(std::span<const std::uint8_t> frame, std::size_t protectedBits);

} // namespace korvane::codec
