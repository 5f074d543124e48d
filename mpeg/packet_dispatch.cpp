#include "mpeg/pva_muxer.h"

namespace korvane {

std::int32_t CPvaMuxer::ProcessPacket(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out) {
  if (!m_ready)
    return 0;
  if (!packet) {
    out = m_endCode;
    Reset();
    return kEndCodeSize;
  }
  (void)length;
  return 0;
}

} // namespace korvane
