#include "muxer/pva_muxer.h"
#include "pva/pva_packet.h"

namespace korvane {

// The video elementary stream is the payload of every video packet from the
// first one with a time stamp on, less the 4-byte time-stamp field. Pre-bytes
// belong to the stream like any other payload byte, so they pass too.
std::int32_t PvaMuxer::ExtractVideo(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out) {
  if (!m_ready || !packet || length <= static_cast<std::int32_t>(PVA_HEADER_SIZE))
    return 0;
  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  if (header.streamId != PVA_STREAM_VIDEO)
    return 0;

  constexpr auto kTimeStampSize = static_cast<std::int32_t>(PVA_VIDEO_STAMP_SIZE);
  const std::int32_t n = header.payloadLength;
  if (header.HasPts()) {
    // A time-stamp field cut short carries no time stamp worth starting on.
    if (n < kTimeStampSize)
      return 0;
    m_waitVideoPts = false;
    out = packet + PVA_HEADER_SIZE + kTimeStampSize;
    return n - kTimeStampSize;
  }
  if (m_waitVideoPts)
    return 0;
  out = packet + PVA_HEADER_SIZE;
  return n;
}

} // namespace korvane
