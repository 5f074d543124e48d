#include "codec/bit_writer.h"

#include <algorithm>

namespace korvane::codec {

void BitWriter::Put(std::uint32_t value, unsigned bits) {
  if (counting_ && bits <= 32) {
    bitCount_ += bits;
    return;
  }
  if (overflowed_ || bits > 32 || bits > bytes_.size() * 8 - bitCount_) {
    overflowed_ = true;
    return;
  }
  while (bits > 0) {
    const std::size_t byteIndex = bitCount_ / 8;
    const unsigned freeBits = 8 - static_cast<unsigned>(bitCount_ % 8);
    if (freeBits == 8)
      bytes_[byteIndex] = 0;
    const unsigned take = std::min(freeBits, bits);
    const std::uint32_t chunk = (value >> (bits - take)) & ((1u << take) - 1);
    bytes_[byteIndex] = static_cast<std::uint8_t>(bytes_[byteIndex] | (chunk << (freeBits - take)));
    bits -= take;
    bitCount_ += take;
  }
}

void BitWriter::AlignWithZeros() {
  const auto partial = static_cast<unsigned>(bitCount_ % 8);
  if (partial != 0)
    Put(0, 8 - partial);
}

void BitWriter::FillZerosTo(std::size_t byteCount) {
  AlignWithZeros();
  if (counting_) {
    bitCount_ = std::max(bitCount_, byteCount * 8);
    return;
  }
  if (overflowed_ || ByteCount() >= byteCount)
    return;
  // Aligned: whole zero bytes, as far as the bytes go; a count beyond them is
  // a field that did not fit.
  const std::size_t end = std::min(byteCount, bytes_.size());
  std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(ByteCount()),
            bytes_.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
  bitCount_ = std::max(bitCount_, end * 8);
  overflowed_ = byteCount > bytes_.size();
}

} // namespace korvane::codec
