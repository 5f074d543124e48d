#pragma once

#include <cstdint>

#include "containers/mp4_index_size.h"

namespace korvane::containers {

// The room an MP4's index is given in front of the samples, so that the
// muxer writes it there at the end instead of moving every sample behind it
// (a second pass over the whole file). Sized from the samples of the
// recording's beginning, held back until then: their index, grown in
// proportion to the recording's size, with half as much again for a
// recording whose later parts come with more samples per byte (a lower bit
// rate). What the index leaves of the room stays a free box.
struct Mp4IndexRoom {
  // How many bytes of samples are held before the room is sized: an eighth
  // of the recording, 4 MiB at most.
  static std::uint64_t HeldBytes(std::uint64_t recordingBytes);
  // The room for the index of a recording of recordingBytes whose first
  // samples had the index held.
  static std::uint64_t Size(const Mp4IndexSize& held, std::uint64_t recordingBytes);
  // Whether the index of the samples written fits a room of roomBytes with
  // the free box after it, which the muxer needs (8 bytes at least).
  static bool Holds(const Mp4IndexSize& written, std::uint64_t roomBytes, std::uint64_t mdatEnd);
};

} // namespace korvane::containers
