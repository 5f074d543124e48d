#include "codec/audio_crc.h"

namespace korvane::codec {
namespace {

constexpr std::uint16_t kGenerator = 0x8005; // X^16 + X^15 + X^2 + 1, the X^16 term implied
constexpr std::uint16_t kPreset = 0xFFFF;

// Shifts the bits of bytes, most significant first, through the register.
std::uint16_t ShiftIn(std::uint16_t crc, const std::uint8_t* bytes, std::size_t bitCount) {
  for (std::size_t bit = 0; bit < bitCount; ++bit) {
    const bool input = ((bytes[bit / 8] >> (7 - bit % 8)) & 1) != 0;
    const bool top = (crc & 0x8000) != 0;
    crc = static_cast<std::uint16_t>(crc << 1);
    if (input != top)
      crc ^= kGenerator;
  }
  return crc;
}

} // namespace

std::optional<std::uint16_t> AudioFrameCrc(std::span<const std::uint8_t> frame, std::size_t protectedBits) {
  constexpr std::size_t kProtectedStart = kAudioCrcOffset + kAudioCrcBytes;
  if (frame.size() < kProtectedStart || (frame.size() - kProtectedStart) * 8 < protectedBits)
    return std::nullopt;
  const std::uint16_t afterHeader = ShiftIn(kPreset, frame.data() + 2, 16); // header bits 16 to 31
  return ShiftIn(afterHeader, frame.data() + kProtectedStart, protectedBits);
}

} // namespace korvane::codec
