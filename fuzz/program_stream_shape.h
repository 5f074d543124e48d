#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::fuzz {

struct ProgramStreamShape {
  bool whole = false; // every unit complete, nothing left over
  bool beginsWithPack = false;
  bool endsWithEndCode = false;
  std::size_t packs = 0;
};

// Walks bytes as ISO/IEC 13818-1 program-stream units: pack headers (with
// their stuffing), and system headers and PES packets by their length fields.
// MPEG_program_end_code may stand only as the last four bytes. Nothing inside
// a PES packet is looked at, so damaged audio or video content passes; a unit
// cut short, a stray byte between units or a wrong length does not.
ProgramStreamShape WalkProgramStream(const std::uint8_t* bytes, std::size_t count);

} // namespace korvane::fuzz
