#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane::cutting {

// Where the headers in front of a coded picture stand in its bytes (offsets
// of their start codes), and its picture header's temporal_reference.
struct PictureLayout {
  std::optional<std::size_t> sequenceHeader;
  std::optional<std::size_t> groupOfPictures;
  std::size_t picture = 0;
  std::uint16_t temporalReference = 0;
};

// Nothing when the bytes hold no whole picture header.
std::optional<PictureLayout> LayoutOf(std::span<const std::uint8_t> bytes);

// Whether the group of pictures header says its leading B-pictures decode
// from the group alone: closed_gop set, broken_link not.
bool ClosedGroup(std::span<const std::uint8_t> bytes, const PictureLayout& layout);

// The bytes of the first picture after a join, into out: the sequence header
// given in front when the picture has none of its own (so that a decoder can
// start at every join), and its group of pictures header marked closed_gop
// with broken_link cleared, for the B-pictures that referred across the join
// are left out. The layout must have a group of pictures header.
void JoinPicture(std::span<const std::uint8_t> bytes, const PictureLayout& layout,
                 std::span<const std::uint8_t> sequenceHeader, std::vector<std::uint8_t>& out);

} // namespace korvane::cutting
