#include <cstring>

#include "codec/program_stream.h"
#include "codec/program_stream_headers.h"
#include "muxer/pack_layout.h"
#include "muxer/pva_muxer.h"
#include "pva/pva_packet.h"

namespace korvane {

std::int32_t PvaMuxer::ProcessPacket(std::uint8_t* packet, std::int32_t length, std::uint8_t*& out) {
  if (!m_ready)
    return 0;
  ReclaimHandedBack();
  if (!packet)
    return EndOfStream(out);
  if (length <= static_cast<std::int32_t>(PVA_HEADER_SIZE))
    return 0;

  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  std::int32_t count = 0;
  // A payload larger than a packet buffer holds is ignored like a foreign
  // stream: the buffers are sized for packets of PVA_MAX_PACKET_SIZE.
  if (header.payloadLength <= PVA_MAX_PAYLOAD_SIZE) {
    if (header.streamId == PVA_STREAM_VIDEO)
      count = ProcessVideo(packet, length, out);
    else if (header.streamId == PVA_STREAM_AUDIO)
      count = ProcessAudio(packet, length, out);
  }
  if (count == 0)
    out = nullptr;
  return count;
}

// The open pack goes out whole, with the video still pending and the audio PES
// packet still in reception, followed by the program end code; with no pack
// open, the end code alone. Then a new stream may begin.
std::int32_t PvaMuxer::EndOfStream(std::uint8_t*& out) {
  if (m_firstPack) {
    out = m_endCode;
    Reset();
    return kEndCodeSize;
  }
  FlushPendingVideo();
  FinishPendingAudioPes();
  std::memcpy(m_out.write, m_endCode, kEndCodeSize);
  m_out.write += kEndCodeSize;
  const std::int32_t count = HandBackPack(kNominalBitRate, out);
  Reset();
  return count;
}

} // namespace korvane
