#include "cutting/picture_layout.h"

#include "codec/start_code_search.h"
#include "codec/video_header.h"

namespace korvane::cutting {
namespace {

constexpr std::size_t kPrefixBytes = 3; // 00 00 01 in front of the start code value
// In the byte after time_code's first 24 bits: its last bit, closed_gop, broken_link.
constexpr std::size_t kGroupFlagsByte = 3;
constexpr std::uint8_t kClosedGop = 0x40;
constexpr std::uint8_t kBrokenLink = 0x20;

} // namespace

std::optional<PictureLayout> LayoutOf(std::span<const std::uint8_t> bytes) {
  PictureLayout layout;
  std::size_t from = 2;
  while (true) {
    const std::size_t prefixEnd = codec::FindPrefixEnd(bytes.data(), bytes.size(), from);
    if (prefixEnd + 1 >= bytes.size())
      return std::nullopt;
    const std::size_t at = prefixEnd + 1 - kPrefixBytes;
    const std::uint8_t code = bytes[prefixEnd + 1];
    if (code == codec::kSequenceHeaderCode && !layout.sequenceHeader) {
      layout.sequenceHeader = at;
    } else if (code == codec::kGroupStartCode && !layout.groupOfPictures) {
      if (prefixEnd + 1 + codec::kGroupOfPicturesHeaderBytes >= bytes.size())
        return std::nullopt;
      layout.groupOfPictures = at;
    } else if (code == codec::kPictureStartCode) {
      const std::size_t body = prefixEnd + 2;
      const auto header = codec::ParsePictureHeader(bytes.data() + body, bytes.size() - body);
      if (!header)
        return std::nullopt;
      layout.picture = at;
      layout.temporalReference = header->temporalReference;
      return layout;
    }
    from = prefixEnd + 1;
  }
}

bool ClosedGroup(std::span<const std::uint8_t> bytes, const PictureLayout& layout) {
  if (!layout.groupOfPictures)
    return false;
  const std::size_t body = *layout.groupOfPictures + kPrefixBytes + 1;
  const auto group = codec::ParseGroupOfPicturesHeader(bytes.data() + body, bytes.size() - body);
  return group && group->closedGop && !group->brokenLink;
}

void JoinPicture(std::span<const std::uint8_t> bytes, const PictureLayout& layout,
                 std::span<const std::uint8_t> sequenceHeader, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!layout.sequenceHeader)
    out.insert(out.end(), sequenceHeader.begin(), sequenceHeader.end());
  const std::size_t flags = out.size() + *layout.groupOfPictures + kPrefixBytes + 1 + kGroupFlagsByte;
  out.insert(out.end(), bytes.begin(), bytes.end());
  out[flags] = static_cast<std::uint8_t>((out[flags] | kClosedGop) & ~kBrokenLink);
}

} // namespace korvane::cutting
