/*
 * Places each audio frame by a count of samples run from a base time, and measures its own time
 * stamp against the end of that count. The difference decides whether the frame is left out,
 * follows silence, takes the expected time or starts a new base. Frames handed on, real or silent,
 * go through Pass(), which moves the count that the next one is measured against.
 */
#include "streams/audio_gap_filler.h"

#include <cmath>

#include "codec/silent_audio_frame.h"

namespace korvane::streams {
namespace {

constexpr std::int64_t kClock = 90000;

// Rounds to the nearest tick: 1152 samples at 44100 Hz give 2351. Converting the whole count since
// the base keeps the rounding from adding up.
std::int64_t SamplesToTicks(std::uint64_t samples, std::uint32_t rate) {
  if (rate == 0)
    return 0;
  return static_cast<std::int64_t>((samples * kClock + rate / 2) / rate);
}

} // namespace

std::int64_t AudioGapFiller::EndOfFrames(std::uint64_t count) const {
  return *m_base + SamplesToTicks(m_samples + count, m_sampleRate);
}

void AudioGapFiller::TakeAudioFrame(const streams::AudioFrame& frame, const codec::AudioFrameHeader& header) {
  const std::uint32_t samples = header.samplesPerFrame;
  // The count holds for one sampling rate only, and zero samples would make the division by
  // frameTicks below one by zero.
  const bool rebase = !m_base || header.sampleRate != m_sampleRate || samples == 0;
  if (!rebase) {
    const std::int64_t expected = EndOfFrames(0);
    const std::int64_t off = frame.pts - expected;
    const std::int64_t half = frame.duration / 2;
    if (off < -half && off >= -kMaxFilledTicks) {
      m_listener.Mended(
          {mending::Mend::Kind::AudioLeftOut, mending::MendStream::Audio, 0, frame.pts, frame.duration, 1});
      // The count stays as it was, so the next frame is measured against the same end.
      return;
    }
    if (off > half && off <= kMaxFilledTicks) {
      const double frameTicks = static_cast<double>(samples) * kClock / m_sampleRate;
      // At 48000 Hz a frame of 1152 samples lasts 2160 ticks, so 4320 ticks off gives two silent
      // frames.
      const auto count = static_cast<std::uint64_t>(std::llround(static_cast<double>(off) / frameTicks));
      Fill(expected, count, header);
    }
    if (off >= -kMaxFilledTicks && off <= kMaxFilledTicks) {
      streams::AudioFrame placed = frame;
      placed.pts = off > half ? EndOfFrames(0) : expected; // after the silence filled in, or where it was expected
      Pass(placed, header);
      return;
    }
  }
  m_base = frame.pts;
  m_samples = 0;
  m_sampleRate = header.sampleRate;
  Pass(frame, header);
}

void AudioGapFiller::Pass(const streams::AudioFrame& frame, const codec::AudioFrameHeader& header) {
  if (frame.bytes.size() >= m_streamHeader.size())
    std::copy_n(frame.bytes.begin(), m_streamHeader.size(), m_streamHeader.begin());
  m_samples += header.samplesPerFrame;
  m_next.TakeAudioFrame(frame, header);
}

void AudioGapFiller::Fill(std::int64_t from, std::uint64_t count, const codec::AudioFrameHeader& header) {
  std::uint64_t made = 0;
  for (; made < count; ++made) {
    const bool padding = codec::SilentFramePadding(m_streamHeader, m_silentIndex);
    const std::size_t length = codec::WriteSilentAudioFrame(m_streamHeader, padding, m_silence);
    const auto silentHeader = codec::ParseAudioFrameHeader(m_silence.data(), length);
    if (length == 0 || !silentHeader)
      break; // no silent frame in this format: the gap stays
    ++m_silentIndex;
    streams::AudioFrame silent;
    silent.bytes = {m_silence.data(), length};
    // Read before Pass() counts this frame.
    silent.pts = EndOfFrames(0);
    silent.duration = SamplesToTicks(silentHeader->samplesPerFrame, m_sampleRate);
    Pass(silent, *silentHeader);
  }
  if (made < count)
    m_samples += (count - made) * header.samplesPerFrame; // the frames after the gap keep their time
  m_listener.Mended(
      {mending::Mend::Kind::AudioFilled, mending::MendStream::Audio, 0, from, EndOfFrames(0) - from, made});
}

} // namespace korvane::streams
