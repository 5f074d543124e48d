#include "report/recording_analyzer.h"

#include <algorithm>

#include "pva/pva_packet.h"
#include "timeline/unwrapped_clock.h"

namespace korvane::report {
namespace {

constexpr std::size_t kVideoStampBytes = PVA_VIDEO_STAMP_SIZE;

} // namespace

void RecordingAnalyzer::Packet(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) {
  if (m_nextOffset && offset != *m_nextOffset && !m_plainEnd) {
    m_plainEnd = m_audioPes;
    m_plainEnd->End();
  }
  m_nextOffset = offset + length;
  if (length < PVA_HEADER_SIZE)
    return;
  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  const std::size_t size = std::min<std::size_t>(header.payloadLength, length - PVA_HEADER_SIZE);
  const std::uint8_t* payload = packet + PVA_HEADER_SIZE;
  m_packets.Count(header.streamId);
  if (header.streamId == PVA_STREAM_VIDEO)
    Video(payload, size, header.HasPts(), offset);
  else if (header.streamId == PVA_STREAM_AUDIO)
    Audio(payload, size, header.HasPts(), offset);
}

// The video elementary stream is every video payload less its time-stamp
// field; pre-bytes belong to it like any other byte.
void RecordingAnalyzer::Video(const std::uint8_t* payload, std::size_t size, bool hasPts, std::uint64_t offset) {
  if (hasPts) {
    if (size < kVideoStampBytes) // a time-stamp field cut short: nothing to go by
      return;
    // The field holds the low 32 bits; bit 32 comes from the latest audio PTS,
    // or, before any, from the video's own time stamps.
    const std::int64_t reference = !m_audioTimes.Empty()  ? m_audioTimes.LatestPts()
                                   : m_videoTimes.Empty() ? 0
                                                          : m_videoTimes.LatestPts();
    m_videoTimes.Add(timeline::WithBit32Nearest(ReadVideoStampField(payload), reference), offset);
    payload += kVideoStampBytes;
    size -= kVideoStampBytes;
  }
  m_videoStream.Feed(payload, size);
}

void RecordingAnalyzer::Audio(const std::uint8_t* payload, std::size_t size, bool startsPes, std::uint64_t offset) {
  const codec::AudioPayloadPart part = m_audioPes.Take(payload, size, startsPes);
  if (part.earlierBytesMissing)
    m_audioFrames.LoseStep();
  if (part.pts) {
    AddAudioPts(*part.pts, offset);
    m_audioFrames.Mark();
  }
  m_audioFrames.Feed(part.elementary, part.elementarySize);
}

void RecordingAnalyzer::AddAudioPts(std::int64_t pts, std::uint64_t offset) {
  // Video time stamps before the first audio PTS took bit 32 from each other;
  // now the audio clock tells which half of the 33-bit range they lie in.
  if (m_audioTimes.Empty() && !m_videoTimes.Empty() &&
      m_videoTimes.LatestPts() != timeline::WithBit32Nearest(static_cast<std::uint32_t>(m_videoTimes.LatestPts()), pts))
    m_videoTimes.MoveEpoch(timeline::kBit32);
  m_audioTimes.Add(pts, offset);
}

void RecordingAnalyzer::InputEnded(const InputEnd& end) {
  if (end.reason == InputEnd::Reason::BadSync || end.reason == InputEnd::Reason::Oversized)
    m_damage.formatErrorAt = end.offset;
  if (end.reason == InputEnd::Reason::Oversized)
    m_damage.oversizedPackets = 1;
  m_damage.truncatedTailBytes = end.cutShortBytes;
  m_audioPes.End();
}

} // namespace korvane::report
