#pragma once

#include <cstdint>

#include "pva/pva_packet.h"

namespace korvane {

// Packets of a recording by the stream their header names.
struct StreamPacketCounts {
  std::uint64_t video = 0;
  std::uint64_t audio = 0;
  std::uint64_t other = 0; // any other streamId: skipped by every output

  void Count(std::uint8_t streamId) {
    if (streamId == PVA_STREAM_VIDEO)
      ++video;
    else if (streamId == PVA_STREAM_AUDIO)
      ++audio;
    else
      ++other;
  }
};

} // namespace korvane
