#pragma once

#include <cstdint>
#include <vector>

#include "support/pva_builder.h"

namespace korvane::test {

// A recording of whole pictures and audio frames, as the access-unit runs
// (containers, the demux, the DVD, the repaired program stream) take it
// apart: groups of 12 pictures at 25 Hz, an I-picture behind a sequence
// header and a closed GOP header, then P-pictures, each in a video packet
// with its PTS, and between them the MPEG audio frames that play beside it.
// Each picture carries about 4 KB of slices, so a few hundred of them span
// many of the file layer's blocks; seed changes the content.
class UnitRecording {
public:
  UnitRecording(std::uint8_t seed, int pictures);

  Bytes File() const; // the packets back to back, as a PVA file holds them

  std::vector<Bytes> packets;
};

} // namespace korvane::test
