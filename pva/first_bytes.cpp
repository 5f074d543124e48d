#include "pva/first_bytes.h"

#include "pva/pva_packet.h"

namespace korvane {

FirstBytes JudgeFirstBytes(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0)
    return FirstBytes::Empty;
  const bool syncFits = bytes[0] == PVA_SYNC_0 && (count < 2 || bytes[1] == PVA_SYNC_1);
  const bool streamFits = count < 3 || bytes[2] == PVA_STREAM_VIDEO || bytes[2] == PVA_STREAM_AUDIO;
  if (!syncFits || !streamFits)
    return FirstBytes::NotPva;
  if (count < PVA_HEADER_SIZE)
    return FirstBytes::CutShort;
  if (PvaPacketHeader::Parse(bytes).payloadLength > PVA_MAX_PAYLOAD_SIZE)
    return FirstBytes::NotPva;
  return FirstBytes::Recording;
}

} // namespace korvane
