#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// What the first bytes of an input say of it before anything is converted: a
// PVA recording begins with a packet header, sync 0x41 0x56, stream id 1
// (video) or 2 (audio), and a payloadLength that a packet can hold.
enum class FirstBytes {
  Recording, // a whole first header that fits
  Empty,     // no bytes at all
  CutShort,  // the beginning of a header that fits so far, cut short: no packet in it
  NotPva,    // anything else
};

// Judges up to PVA_HEADER_SIZE bytes from the start of an input; count says
// how many there are (fewer only at the input's end).
FirstBytes JudgeFirstBytes(const std::uint8_t* bytes, std::size_t count);

} // namespace korvane
