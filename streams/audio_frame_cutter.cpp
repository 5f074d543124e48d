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
  // syncword is searched for again. So does one before the stream has a time
  // again after lost bytes: the frames found since may end where the bytes
  // lost left off, and the next time stamp's frame lies somewhere behind.
  if (!Fits(header) && m_mend && m_inStep && m_lastHeader && !m_brokenBefore && m_basePts) {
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
    // No frame here: go on looking from the next byte that may begin a
    // syncword. Frames held since lost bytes are not right in front of the
    // next PTS's any more.
    m_inStep = false;
    m_heldCount = 0;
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
    if (m_heldCount > 0)
      PlaceHeld(*frame.stamp);
    m_holding = false;
  }
  if (!m_basePts) {
    ++m_untimed; // no PTS to place it by
    if (m_holding)
      Hold(frame);
    return;
  }
  m_untimed = 0;
  Pass(frame, *m_basePts + SamplesToTicks(m_samplesSinceBase, frame.header.sampleRate));
  m_samplesSinceBase += frame.header.samplesPerFrame;
}

void AudioFrameCutter::Pass(const Frame& frame, std::int64_t pts) {
  AudioFrame unit;
  unit.bytes = {frame.bytes.data(), frame.length};
  unit.pts = pts;
  // A PTS that steps back (a damaged or restarted clock) would make the
  // outputs' audio run backwards: the frame follows the one before instead.
  if (m_lastPts && unit.pts <= *m_lastPts)
    unit.pts = *m_lastPts + 1;
  m_lastPts = unit.pts;
  unit.duration = SamplesToTicks(frame.header.samplesPerFrame, frame.header.sampleRate);
  m_lastDuration = unit.duration;
  m_lastHeader = frame.header;
  m_brokenBefore = false;
  if (!m_first)
    m_first = frame.header;
  m_queue.TakeAudioFrame(unit, frame.header);
}

// A whole frame found after lost bytes, before a PTS to place it by. Only the
// latest ones are kept: those right in front of the PTS to come.
void AudioFrameCutter::Hold(const Frame& frame) {
  if (!m_held)
    m_held = std::make_unique<std::array<Frame, kHeldFrames>>();
  if (m_heldCount == kHeldFrames) {
    std::move(m_held->begin() + 1, m_held->end(), m_held->begin());
    --m_heldCount;
  }
  (*m_held)[m_heldCount++] = frame;
}

// The frames held lie right in front of the one the PTS places, one frame's
// duration after another: each goes where it ends at the next one's start.
// Those that would overlap the frames handed on before the loss are left out.
void AudioFrameCutter::PlaceHeld(std::int64_t stampedPts) {
  std::uint64_t samplesAfter = 0;
  std::array<std::int64_t, kHeldFrames> starts{};
  for (std::size_t i = m_heldCount; i-- > 0;) {
    const codec::AudioFrameHeader& header = (*m_held)[i].header;
    samplesAfter += header.samplesPerFrame;
    starts[i] = stampedPts - SamplesToTicks(samplesAfter, header.sampleRate);
  }
  for (std::size_t i = 0; i < m_heldCount; ++i)
    if (!m_lastPts || starts[i] > *m_lastPts)
      Pass((*m_held)[i], starts[i]);
  m_heldCount = 0;
}

std::optional<std::int64_t> AudioFrameCutter::EndOfFrames() const {
  if (!m_lastPts)
    return std::nullopt;
  // Frames begun but not handed on yet come before what is marked next.
  const std::int64_t pending = (m_haveCandidate ? 1 : 0) + (m_current.have > 0 ? 1 : 0);
  return *m_lastPts + m_lastDuration * (1 + pending + static_cast<std::int64_t>(m_untimed));
}

void AudioFrameCutter::Break() {
  // The frames begun took their time, whether their bytes went or not; so did
  // those held, which cannot be placed now that bytes behind them are lost.
  m_untimed += (m_haveCandidate ? 1u : 0u) + (m_current.have > 0 ? 1u : 0u);
  LoseStep();
  m_basePts.reset();
  m_brokenFrame = false;
  m_heldCount = 0;
  m_holding = m_mend != nullptr;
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
