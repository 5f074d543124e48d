#pragma once

// The one walk through program-stream units that the tests, the damage tests
// and the fuzz targets share. Header-only, so that the fuzz targets (built
// without the tests) inline it into their hot loop.

#include <cstddef>
#include <cstdint>

namespace korvane::test {

// ISO/IEC 13818-1 program-stream units, each opened by a start code.
enum class UnitKind {
  None,         // no whole unit: a unit cut short, a wrong length, a stray byte
  PackHeader,   // 0x000001BA, 14 bytes and its stuffing
  SystemHeader, // 0x000001BB, sized by header_length
  PesPacket,    // 0x000001BC and up, sized by PES_packet_length
  EndCode,      // 0x000001B9, MPEG_program_end_code
};

struct Unit {
  UnitKind kind = UnitKind::None;
  std::size_t size = 0;
};

// The unit that begins at at, of which left bytes are present. Nothing inside
// a PES packet is looked at, so damaged audio or video content passes.
inline Unit UnitAt(const std::uint8_t* at, std::size_t left) {
  constexpr std::size_t kPackHeaderSize = 14;
  constexpr std::size_t kLengthPrefixedHeader = 6; // start code and a 16-bit length of what follows
  if (left < 4 || at[0] != 0x00 || at[1] != 0x00 || at[2] != 0x01)
    return {};
  const std::uint8_t code = at[3];
  if (code == 0xB9)
    return {UnitKind::EndCode, 4};
  if (code == 0xBA) {
    // '01' marks an MPEG-2 pack header; pack_stuffing_length in byte 13.
    if (left < kPackHeaderSize || (at[4] & 0xC0) != 0x40)
      return {};
    const std::size_t size = kPackHeaderSize + (at[13] & 0x07);
    return size <= left ? Unit{UnitKind::PackHeader, size} : Unit{};
  }
  if (code < 0xBB || left < kLengthPrefixedHeader)
    return {};
  const std::size_t size = kLengthPrefixedHeader + ((std::size_t{at[4]} << 8) | at[5]);
  if (size > left)
    return {};
  return {code == 0xBB ? UnitKind::SystemHeader : UnitKind::PesPacket, size};
}

struct ProgramStreamShape {
  bool whole = false; // every unit complete, nothing left over
  bool beginsWithPack = false;
  bool endsWithEndCode = false;
  std::size_t packs = 0;
};

// The shape of bytes as program-stream units: whole units, the first in a
// pack, MPEG_program_end_code only as the last four bytes.
inline ProgramStreamShape WalkShape(const std::uint8_t* bytes, std::size_t count) {
  ProgramStreamShape shape;
  std::size_t at = 0;
  while (at < count) {
    const Unit unit = UnitAt(bytes + at, count - at);
    if (unit.kind == UnitKind::None)
      return shape;
    if (unit.kind == UnitKind::EndCode) {
      if (at + unit.size != count)
        return shape;
      shape.endsWithEndCode = true;
    } else if (unit.kind == UnitKind::PackHeader) {
      shape.beginsWithPack = shape.beginsWithPack || at == 0;
      ++shape.packs;
    } else if (shape.packs == 0) {
      return shape; // a header or PES packet outside any pack
    }
    at += unit.size;
  }
  shape.whole = true;
  return shape;
}

} // namespace korvane::test
