#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "codec/audio_header.h"
#include "mending/mend.h"
#include "streams/audio_frame_cutter.h"

namespace korvane::streams {

// Keeps every audio frame at its source time: a stretch of lost frames is
// filled with silent frames of the stream's own format (layer, bit rate,
// mode, sampling frequency, from the frame before the gap), so that the
// frames after it play at their time within half a frame also where the
// stream has no clock (the demux); a frame that starts more than half a frame
// before the audio before it ends (the clock stepped back, a repeat) is left
// out.
//
// A frame is placed where the frames before it end when it is off by less
// than half a frame, so that nothing drifts.
class AudioGapFiller final : public streams::AudioFrameQueue {
public:
  AudioGapFiller(streams::AudioFrameQueue& next, mending::MendListener& listener)
      : m_next(next), m_listener(listener) {}

  void TakeAudioFrame(const streams::AudioFrame& frame, const codec::AudioFrameHeader& header) override;

  // Gaps longer than this are not filled: the recording stopped there, or
  // the clock was not mended; the frames after it keep their time.
  static constexpr std::int64_t kMaxFilledTicks = std::int64_t{60} * 90000;

private:
  void Fill(std::int64_t from, std::uint64_t count, const codec::AudioFrameHeader& header);
  void Pass(const streams::AudioFrame& frame, const codec::AudioFrameHeader& header);
  std::int64_t EndOfFrames(std::uint64_t count) const;

  streams::AudioFrameQueue& m_next;
  mending::MendListener& m_listener;
  std::array<std::uint8_t, 4> m_streamHeader{}; // of the last frame handed on
  std::optional<std::int64_t> m_base;           // the time the count of samples runs from
  std::uint64_t m_samples = 0;                  // since m_base
  std::uint32_t m_sampleRate = 0;
  std::uint64_t m_silentIndex = 0; // frames of silence made, for their padding
  std::array<std::uint8_t, streams::AudioFrameCutter::kMaxFrameBytes> m_silence{};
};

} // namespace korvane::streams
