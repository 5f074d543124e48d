/*
 * Splits each packet by stream id into two chains that meet in the start gate: video through the
 * picture cutter and sequencer, audio through the PES tracker and frame cutter. Both take their
 * times from one time line, and video is dropped until audio has fixed it. A loss must be reported
 * before the packet that follows it.
 */
#include "streams/stream_demultiplexer.h"

#include <algorithm>

#include "pva/pva_packet.h"

namespace korvane::streams {
namespace {

constexpr std::size_t kVideoStampBytes = PVA_VIDEO_STAMP_SIZE;

} // namespace

// The stages hold one another, so the header's declaration order matters: gate, clock rule and
// audio filler must exist before the stages handed them.
StreamDemultiplexer::StreamDemultiplexer(AccessUnitSink& sink, mending::MendListener* mend, std::size_t pictureCapacity)
    : m_gate(sink), m_clock(mend ? std::make_unique<mending::ClockJumpRule>(*mend) : nullptr),
      m_audioFiller(mend ? std::make_unique<streams::AudioGapFiller>(m_gate, *mend) : nullptr),
      m_sequencer(m_gate, m_clock.get(), mend), m_pictures(m_sequencer, pictureCapacity),
      m_audioFrames(m_audioFiller ? static_cast<AudioFrameQueue&>(*m_audioFiller) : m_gate) {
  if (mend)
    m_audioFrames.Mend(*mend);
}

void StreamDemultiplexer::Lose(std::uint8_t streamId) {
  if (streamId == PVA_STREAM_VIDEO) {
    // Until the first stamped video packet nothing has reached the cutter, so no picture can be
    // damaged.
    if (!m_waitVideoPts)
      m_pictures.Lose();
    return;
  }
  m_audioFrames.Break();
  m_audioLoss = true;
}

void StreamDemultiplexer::Packet(const std::uint8_t* packet, std::size_t length) {
  if (length <= PVA_HEADER_SIZE)
    return;
  const PvaPacketHeader header = PvaPacketHeader::Parse(packet);
  // A packet cut short gives what arrived: 100 bytes declared with 60 behind the header yields 60.
  const std::size_t size = std::min<std::size_t>(header.payloadLength, length - PVA_HEADER_SIZE);
  const std::uint8_t* payload = packet + PVA_HEADER_SIZE;
  if (header.streamId == PVA_STREAM_VIDEO)
    Video(payload, size, header.HasPts(), header.PreBytes());
  else if (header.streamId == PVA_STREAM_AUDIO)
    Audio(payload, size, header.HasPts());
}

void StreamDemultiplexer::Video(const std::uint8_t* payload, std::size_t size, bool hasPts, unsigned preBytes) {
  if (!m_timeLine.Fixed())
    return;
  if (!hasPts) {
    if (!m_waitVideoPts)
      m_pictures.Feed(payload, size);
    return;
  }
  if (size < kVideoStampBytes + preBytes)
    return; // a time-stamp field cut short, or pre-bytes beyond the payload
  // The Fixed() test above is what lets pts be dereferenced unchecked below.
  const std::optional<std::int64_t> pts = m_timeLine.Video(ReadVideoStampField(payload));
  const std::uint8_t* data = payload + kVideoStampBytes;
  // The pre-bytes end the data before the time stamp; in the first packet
  // taken there is no such data.
  if (!m_waitVideoPts)
    m_pictures.Feed(data, preBytes);
  m_waitVideoPts = false;
  m_pictures.Stamp(*pts);
  m_pictures.Feed(data + preBytes, size - kVideoStampBytes - preBytes);
}

void StreamDemultiplexer::Audio(const std::uint8_t* payload, std::size_t size, bool startsPes) {
  const codec::AudioPayloadPart part = m_audioPes.Take(payload, size, startsPes);
  if (part.earlierBytesMissing) {
    if (m_clock)
      m_audioFrames.Break();
    else
      m_audioFrames.LoseStep();
    m_audioLoss = true;
  }
  if (part.pts) {
    std::int64_t time = m_timeLine.Audio(*part.pts);
    if (m_clock) {
      // EndOfFrames() is read before Mark() sets the new time; the loss flag gathers losses
      // between stamps, so it is cleared only after this call.
      time = m_clock->Stamp(mending::MendStream::Audio, time, m_audioFrames.EndOfFrames(), m_audioLoss);
      m_audioLoss = false;
    }
    m_audioFrames.Mark(time);
  }
  m_audioFrames.Feed(part.elementary, part.elementarySize);
}

void StreamDemultiplexer::End() {
  // The flushed picture still passes through the gate, so the gate ends last.
  m_pictures.Flush();
  m_gate.End();
}

} // namespace korvane::streams
