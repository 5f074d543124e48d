#include "streams/audio_frame_cutter.h"

#include <algorithm>
#include <cstring>

namespace korvane::streams {
namespace {

constexpr std::uint8_t kSyncByte = 0xFF; // first 8 bits of the syncword
constexpr std::uint64_t kTicksPerSecond = 90000;

std::int64_t SamplesToTicks(std::uint64_t samples, std::uint32_t sampleRate) {
  return static_cast<std::int64_t>((samples * kTicksPerSecond + sampleRate / 2) / sampleRate);
}

} // namespace

void AudioFrameCutter::Mark(std::int64_t pts) { m_mark = pts; }

void AudioFrameCutter::Feed(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    Frame& frame = m_current;
    if (frame.length > 0) { // the frame's body
      const std::size_t count = std::min(size - at, frame.length - frame.have);
      std::memcpy(frame.bytes.data() + frame.have, bytes + at, count);
      frame.have += count;
      at += count;
      if (frame.have == frame.length)
        FrameComplete();
      continue;
    }
    if (frame.have == 0) {
      if (!m_inStep && !m_haveCandidate) {
        at += Hunt(bytes + at, size - at);
        if (at == size)
          break;
      }
      frame.headerAfterMark = m_mark.has_value();
    }
    frame.bytes[frame.have++] = bytes[at++];
    if (frame.have == codec::kAudioFrameHeaderBytes)
      HeaderComplete();
  }
}

// Bytes up to the next possible syncword.
std::size_t AudioFrameCutter::Hunt(const std::uint8_t* bytes, std::size_t size) const {
  const void* sync = std::memchr(bytes, kSyncByte, size);
  return sync ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - bytes) : size;
}

void AudioFrameCutter::HeaderComplete() {
  Frame& frame = m_current;
  const auto header = codec::ParseAudioFrameHeader(frame.bytes.data(), frame.have);
  // One broken header between good frames is a frame that lost its header;
  // a second one right behind it says the stream is out of step, and the
  // syncword is searched for again.
  if (!Fits(header) && m_mend && m_inStep && m_lastHeader && !m_brokenBefore) {
    frame.header = *m_lastHeader;
    frame.length = m_lastHeader->frameLength;
    frame.stamp.reset();
    if (frame.headerAfterMark) {
      frame.stamp = m_mark;
      m_mark.reset();
    }
    m_brokenFrame = true;
    m_brokenBefore = true;
    return;
  }
  if (!Fits(header)) {
    // No frame here: go on looking from the next byte that may begin a syncword.
    m_inStep = false;
    m_haveCandidate = false;
    std::uint8_t* end = frame.bytes.data() + frame.have;
    std::uint8_t* next = std::find(frame.bytes.data() + 1, end, kSyncByte);
    frame.have = static_cast<std::size_t>(end - next);
    std::memmove(frame.bytes.data(), next, frame.have);
    return;
  }
  if (m_haveCandidate) { // the frame found by its syncword is confirmed
    Emit(m_candidate);
    m_haveCandidate = false;
    m_inStep = true;
  }
  frame.header = *header;
  frame.length = header->frameLength;
  frame.stamp.reset();
  if (frame.headerAfterMark) {
    frame.stamp = m_mark;
    m_mark.reset();
  }
}

// In step, the stream may change its format at a frame boundary; out of step,
// a header must belong to the stream found so far.
bool AudioFrameCutter::Fits(const std::optional<codec::AudioFrameHeader>& header) const {
  if (!header || header->frameLength <= codec::kAudioFrameHeaderBytes || header->frameLength > kMaxFrameBytes)
    return false;
  if (m_inStep)
    return true;
  if (m_haveCandidate)
    return header->SameStreamAs(m_candidate.header);
  return !m_first || header->SameStreamAs(*m_first);
}

void AudioFrameCutter::FrameComplete() {
  if (m_brokenFrame) { // its samples are gone; the frames after it keep their time
    m_brokenFrame = false;
    if (m_current.stamp) {
      m_basePts = m_current.stamp;
      m_samplesSinceBase = 0;
    }
    if (m_basePts)
      m_mend->Mended({mending::Mend::Kind::AudioFrameBroken, mending::MendStream::Audio, 0,
                      *m_basePts + SamplesToTicks(m_samplesSinceBase, m_current.header.sampleRate), 0, 1});
    m_samplesSinceBase += m_current.header.samplesPerFrame;
    m_current.have = 0;
    m_current.length = 0;
    return;
  }
  if (m_inStep) {
    Emit(m_current);
  } else {
    std::swap(m_candidate, m_current);
    m_haveCandidate = true;
  }
  m_current.have = 0;
  m_current.length = 0;
}

void AudioFrameCutter::Emit(const Frame& frame) {
  if (frame.stamp) {
    m_basePts = frame.stamp;
    m_samplesSinceBase = 0;
  }
  if (!m_basePts) {
    ++m_untimed; // no PTS to place it by
    return;
  }
  m_untimed = 0;
  const std::uint32_t rate = frame.header.sampleRate;
  AudioFrame unit;
  unit.bytes = {frame.bytes.data(), frame.length};
  unit.pts = *m_basePts + SamplesToTicks(m_samplesSinceBase, rate);
  // A PTS that steps back (a damaged or restarted clock) would make the
  // outputs' audio run backwards: the frame follows the one before instead.
  if (m_lastPts && unit.pts <= *m_lastPts)
    unit.pts = *m_lastPts + 1;
  m_lastPts = unit.pts;
  unit.duration = SamplesToTicks(frame.header.samplesPerFrame, rate);
  m_lastDuration = unit.duration;
  m_lastHeader = frame.header;
  m_brokenBefore = false;
  m_samplesSinceBase += frame.header.samplesPerFrame;
  if (!m_first)
    m_first = frame.header;
  m_queue.TakeAudioFrame(unit, frame.header);
}

std::optional<std::int64_t> AudioFrameCutter::EndOfFrames() const {
  if (!m_lastPts)
    return std::nullopt;
  // Frames begun but not handed on yet come before what is marked next.
  const std::int64_t pending = (m_haveCandidate ? 1 : 0) + (m_current.have > 0 ? 1 : 0);
  return *m_lastPts + m_lastDuration * (1 + pending + static_cast<std::int64_t>(m_untimed));
}

void AudioFrameCutter::Break() {
  // The frames begun took their time, whether their bytes went or not.
  m_untimed += (m_haveCandidate ? 1u : 0u) + (m_current.have > 0 ? 1u : 0u);
  LoseStep();
  m_basePts.reset();
  m_brokenFrame = false;
}

void AudioFrameCutter::LoseStep() {
  m_brokenFrame = false;
  m_brokenBefore = false;
  m_inStep = false;
  m_haveCandidate = false;
  m_current.have = 0;
  m_current.length = 0;
}

} // namespace korvane::streams
