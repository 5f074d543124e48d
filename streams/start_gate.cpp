#include "streams/start_gate.h"

namespace korvane::streams {

void StartGate::VideoStarts(const VideoStream& stream, std::int64_t firstShownPts) {
  if (m_streams.video || m_begun)
    return; // a later start, after lost bytes, keeps the output's stream
  m_sequenceHeader.assign(stream.sequenceHeader.begin(), stream.sequenceHeader.end());
  m_streams.video = VideoStream{stream.format, m_sequenceHeader};
  m_firstShownPts = firstShownPts;
  BeginIfKnown(false);
}

void StartGate::TakePicture(const Picture& picture) {
  if (m_begun) {
    PassPicture(picture);
    return;
  }
  Held unit;
  unit.picture = true;
  unit.pictureUnit = picture;
  Hold(unit, picture.bytes);
}

void StartGate::TakeAudioFrame(const AudioFrame& frame, const codec::AudioFrameHeader& header) {
  if (m_begun) {
    PassAudioFrame(frame);
    return;
  }
  if (!m_streams.audio)
    m_streams.audio = AudioStream{header};
  Held unit;
  unit.audioUnit = frame;
  Hold(unit, frame.bytes);
}

void StartGate::Hold(const Held& unit, std::span<const std::uint8_t> bytes) {
  Held held = unit;
  held.offset = m_heldBytes.size();
  held.size = bytes.size();
  m_heldBytes.insert(m_heldBytes.end(), bytes.begin(), bytes.end());
  m_held.push_back(held);
  BeginIfKnown(m_heldBytes.size() > kHoldBytes);
}

void StartGate::End() {
  BeginIfKnown(true);
  if (m_begun)
    m_sink.End();
}

void StartGate::BeginIfKnown(bool regardless) {
  if (m_begun || (!regardless && !(m_streams.video && m_streams.audio)))
    return;
  if (!m_streams.video && !m_streams.audio)
    return; // nothing to write: the sink is never begun
  m_begun = true;
  m_sink.Begin(m_streams);
  for (Held& unit : m_held) {
    const std::span<const std::uint8_t> bytes{m_heldBytes.data() + unit.offset, unit.size};
    if (unit.picture) {
      unit.pictureUnit.bytes = bytes;
      PassPicture(unit.pictureUnit);
    } else {
      unit.audioUnit.bytes = bytes;
      PassAudioFrame(unit.audioUnit);
    }
  }
  std::vector<Held>().swap(m_held);
  std::vector<std::uint8_t>().swap(m_heldBytes);
}

void StartGate::PassPicture(const Picture& picture) {
  if (!m_streams.video)
    return;
  if (!m_firstPicturePts)
    m_firstPicturePts = picture.pts;
  m_sink.WritePicture(picture);
}

void StartGate::PassAudioFrame(const AudioFrame& frame) {
  if (!m_streams.audio)
    return;
  if (!m_firstAudioPts) {
    if (m_firstShownPts && frame.pts + frame.duration <= *m_firstShownPts)
      return; // over before the first picture is shown
    m_firstAudioPts = frame.pts;
  }
  m_sink.WriteAudioFrame(frame);
}

} // namespace korvane::streams
