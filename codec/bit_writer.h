#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::codec {

// Writes bitstream fields most significant bit first into the caller's bytes,
// as ISO/IEC 11172 and 13818 lay them out. It never writes past the bytes it
// was given: a field that does not fit whole is left out, and from then on the
// writer stays full and says so, so that one check at the end covers every
// field. Bytes are cleared as the writer enters them.
class BitWriter {
public:
  explicit BitWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  // A writer without bytes that only counts the bits it is given, to learn
  // how long a stream is before writing it.
  static BitWriter Counting() {
    BitWriter writer({});
    writer.counting_ = true;
    return writer;
  }

  // The low `bits` bits of value (0 to 32).
  void Put(std::uint32_t value, unsigned bits);
  void PutFlag(bool flag) { Put(flag ? 1 : 0, 1); }
  // Zero bits up to the next byte boundary: the stuffing in front of a start
  // code, or the end of an audio frame's ancillary_data.
  void AlignWithZeros();
  // Zero bytes up to byteCount in all (none when the writer is past it).
  void FillZerosTo(std::size_t byteCount);

  std::size_t BitCount() const { return bitCount_; }
  // Bytes begun, the last one perhaps in part.
  std::size_t ByteCount() const { return (bitCount_ + 7) / 8; }
  // True when a field did not fit: the bytes written are not the whole stream.
  bool Overflowed() const { return overflowed_; }

private:
  std::span<std::uint8_t> bytes_;
  std::size_t bitCount_ = 0;
  bool overflowed_ = false;
  bool counting_ = false;
};

} // namespace korvane::codec
