// Video path: rebases the video time stamps onto the audio time base and cuts
// the video into PES packets appended to the open pack. Each video time stamp
// starts a PES packet of its own; in between, pending bytes go out in PES
// packets of 2048 payload bytes as soon as more than 2048 are pending.

#include <algorithm>
#include <cstring>

#include "codec/program_stream.h"
#include "codec/program_stream_headers.h"
#include "muxer/diagnostic_trace.h"
#include "muxer/pack_layout.h"
#include "muxer/pva_muxer.h"
#include "pva/pva_packet.h"

namespace korvane {
namespace {

constexpr auto kTimeStampFieldSize = static_cast<std::uint32_t>(PVA_VIDEO_STAMP_SIZE);

std::uint32_t Pending(const ByteBuffer& buffer) { return static_cast<std::uint32_t>(buffer.write - buffer.read); }

void Append(ByteBuffer& buffer, const std::uint8_t* bytes, std::uint32_t count) {
  std::memcpy(buffer.write, bytes, count);
  buffer.write += count;
}

// Pending bytes go to the front, so that the next payload fits behind them.
void KeepPendingAtFront(ByteBuffer& buffer) {
  const std::uint32_t pending = Pending(buffer);
  if (pending == 0)
    return;
  std::memmove(buffer.begin, buffer.read, pending);
  buffer.read = buffer.begin;
  buffer.write = buffer.begin + pending;
}

} // namespace

std::int32_t PvaMuxer::ProcessVideo(std::uint8_t* packet, std::int32_t, std::uint8_t*& out) {
  if (m_firstPack) // no time base yet
    return 0;
  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  const bool hasPts = header.HasPts();
  const std::uint32_t pre = header.PreBytes();
  const std::uint8_t* data = packet + PVA_HEADER_SIZE;
  std::uint32_t n = header.payloadLength;
  std::int64_t pts = codec::kNoTimeStamp;
  if (hasPts) {
    if (n < kTimeStampFieldSize + pre) // time-stamp field or pre-bytes cut short
      return 0;
    pts = m_timeBase.RebaseVideo(ReadVideoStampField(data), m_lastAudioPts);
    data += kTimeStampFieldSize;
    n -= kTimeStampFieldSize;
  } else if (m_waitVideoPts) {
    return 0;
  }

  const std::int32_t count = HandBackIfCrowded(out);
  if (hasPts) {
    // The pre-bytes end the data before the time stamp; before the first
    // accepted time stamp there is no such data.
    if (!m_waitVideoPts)
      Append(m_video, data, pre);
    m_waitVideoPts = false;
    FlushPendingVideo();
  }
  Append(m_video, data + pre, n - pre);
  if (hasPts)
    EmitVideoPes(std::min(Pending(m_video), kVideoPesPayload), pts);
  while (Pending(m_video) > kVideoPesPayload)
    EmitVideoPes(kVideoPesPayload, codec::kNoTimeStamp);
  KeepPendingAtFront(m_video);
  return count;
}

// Everything pending goes out in one PES packet without time stamps: up to
// 2048 bytes plus up to 3 pre-bytes.
void PvaMuxer::FlushPendingVideo() {
  if (Pending(m_video) > 0)
    EmitVideoPes(Pending(m_video), codec::kNoTimeStamp);
  m_video.read = m_video.begin;
  m_video.write = m_video.begin;
}

void PvaMuxer::EmitVideoPes(std::uint32_t payloadLength, std::int64_t pts) {
  m_out.write += codec::WritePesHeader(m_out.write, codec::kVideoStreamId, static_cast<std::uint16_t>(payloadLength),
                                       pts, codec::kNoTimeStamp);
  std::memcpy(m_out.write, m_video.read, payloadLength);
  m_out.write += payloadLength;
  m_video.read += payloadLength;
  // A PES payload that ends in B9 5C 4D is flagged for debugging; the output
  // is the same either way.
  if (payloadLength >= 3 && m_out.write[-3] == 0xB9 && m_out.write[-2] == 0x5C && m_out.write[-1] == 0x4D)
    DiagnosticTrace("video PES payload ends in B9 5C 4D\n");
}

} // namespace korvane
