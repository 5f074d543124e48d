#include "pva/header_check.h"

#include <algorithm>

namespace korvane {
namespace {

std::size_t PacketEnd(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at + PVA_HEADER_SIZE + PvaPacketHeader::Parse(bytes.data() + at).payloadLength;
}

bool ValidAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at + PVA_HEADER_SIZE <= bytes.size() && CheckPacketHeader(bytes.data() + at) == HeaderFault::None;
}

} // namespace

HeaderFault CheckPacketHeader(const std::uint8_t* header) {
  if (!HasPvaSync(header))
    return HeaderFault::NoSync;
  const PvaPacketHeader fields = PvaPacketHeader::Parse(header);
  if (fields.streamId != PVA_STREAM_VIDEO && fields.streamId != PVA_STREAM_AUDIO)
    return HeaderFault::StreamId;
  if ((fields.flags & PVA_RESERVED_FLAGS) != 0)
    return HeaderFault::ReservedFlags;
  if (fields.payloadLength > PVA_MAX_PAYLOAD_SIZE)
    return HeaderFault::Length;
  return HeaderFault::None;
}

ResyncPoint FindResyncPoint(std::span<const std::uint8_t> bytes, bool inputEnds, std::size_t from) {
  if (bytes.empty())
    return {false, 0};
  for (std::size_t at = from; at + PVA_HEADER_SIZE <= bytes.size(); ++at) {
    if (!ValidAt(bytes, at))
      continue;
    const std::size_t following = PacketEnd(bytes, at);
    if (following == bytes.size() && inputEnds)
      return {true, at};
    if (following + PVA_HEADER_SIZE <= bytes.size()) {
      if (ValidAt(bytes, following))
        return {true, at};
      continue;
    }
    // The packet after this header is not all here: the search stops short
    // of it and goes on there once more has been read.
    if (!inputEnds)
      return {false, at};
  }
  if (inputEnds)
    return {false, bytes.size()};
  // A header may begin in the last bytes and be cut by the end of bytes.
  const std::size_t keep = std::min(bytes.size(), PVA_HEADER_SIZE - 1);
  return {false, std::max(bytes.size() - keep, std::min(from, bytes.size()))};
}

} // namespace korvane
