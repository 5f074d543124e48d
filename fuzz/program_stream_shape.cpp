#include "fuzz/program_stream_shape.h"

namespace korvane::fuzz {
namespace {

constexpr std::uint8_t kPackStartCode = 0xBA;
constexpr std::uint8_t kEndCode = 0xB9;
constexpr std::uint8_t kSystemHeaderStartCode = 0xBB;
constexpr std::size_t kPackHeaderSize = 14;

bool StartCodeAt(const std::uint8_t* at) { return at[0] == 0x00 && at[1] == 0x00 && at[2] == 0x01; }

// Size of the unit at bytes[0..left), or 0 when it is not one whole unit.
std::size_t UnitSize(const std::uint8_t* at, std::size_t left) {
  if (left < 6 || !StartCodeAt(at))
    return 0;
  const std::uint8_t code = at[3];
  if (code == kPackStartCode) {
    // '01' marks an MPEG-2 pack header; pack_stuffing_length in byte 13.
    if (left < kPackHeaderSize || (at[4] & 0xC0) != 0x40)
      return 0;
    const std::size_t size = kPackHeaderSize + (at[13] & 0x07);
    return size <= left ? size : 0;
  }
  if (code < kSystemHeaderStartCode)
    return 0;
  // system_header and every PES packet: a 16-bit length of what follows.
  const std::size_t size = 6 + ((std::size_t{at[4]} << 8) | at[5]);
  return size <= left ? size : 0;
}

} // namespace

ProgramStreamShape WalkProgramStream(const std::uint8_t* bytes, std::size_t count) {
  ProgramStreamShape shape;
  shape.beginsWithPack = count >= 4 && StartCodeAt(bytes) && bytes[3] == kPackStartCode;
  std::size_t at = 0;
  while (at < count) {
    const std::size_t left = count - at;
    if (left == 4 && StartCodeAt(bytes + at) && bytes[at + 3] == kEndCode) {
      shape.endsWithEndCode = true;
      at = count;
      break;
    }
    const std::size_t size = UnitSize(bytes + at, left);
    if (size == 0)
      return shape;
    if (bytes[at + 3] == kPackStartCode)
      ++shape.packs;
    else if (shape.packs == 0)
      return shape; // a PES packet outside any pack
    at += size;
  }
  shape.whole = true;
  return shape;
}

} // namespace korvane::fuzz
