#include "containers/mp4_index_room.h"

#include <algorithm>

namespace korvane::containers {
namespace {

constexpr std::uint64_t kMostHeld = std::uint64_t{4} << 20;
// free: size and type.
constexpr std::uint64_t kFreeBoxHeader = 8;
// The chapters of a cut output are given at the end only: room for the
// chapter track and a few dozen parts.
constexpr std::uint64_t kChaptersRoom = std::uint64_t{4} * 1024;
// The muxer takes the room's size as an int.
constexpr std::uint64_t kLargestRoom = 0x7FFFFFFF;

} // namespace

std::uint64_t Mp4IndexRoom::HeldBytes(std::uint64_t recordingBytes) {
  return std::clamp<std::uint64_t>(recordingBytes / 8, 1, kMostHeld);
}

std::uint64_t Mp4IndexRoom::Size(const Mp4IndexSize& held, std::uint64_t recordingBytes) {
  const std::uint64_t heldBytes = std::max<std::uint64_t>(held.SampleBytes(), 1);
  const double growth = std::max(1.0, static_cast<double>(recordingBytes) / static_cast<double>(heldBytes));
  const auto tables = static_cast<std::uint64_t>(static_cast<double>(held.TableBytes(recordingBytes)) * growth * 1.5);
  return std::min(held.OtherBytes() + kChaptersRoom + tables + kFreeBoxHeader, kLargestRoom);
}

bool Mp4IndexRoom::Holds(const Mp4IndexSize& written, std::uint64_t roomBytes, std::uint64_t mdatEnd) {
  return written.Bytes(mdatEnd) + kFreeBoxHeader <= roomBytes;
}

} // namespace korvane::containers
