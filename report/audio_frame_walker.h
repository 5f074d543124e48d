#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/audio_header.h"

namespace korvane::report {

// Walks an MPEG audio elementary stream handed in pieces of any size from
// frame to frame, by the length each frame header gives, and counts the
// frames. Out of step (at the start, after missing bytes, after damage) it
// looks for the syncword and takes a frame found there only once the next
// frame's header stands right behind it. Keeps a few bytes of state.
class AudioFrameWalker {
public:
  void Feed(const std::uint8_t* bytes, std::size_t size);
  // Bytes are missing before the next piece: find the frames again.
  void LoseStep();
  // Starts counting the frames that follow (see FramesSinceMark).
  void Mark() { m_sinceMark = 0; }

  // The first frame counted.
  const std::optional<codec::AudioFrameHeader>& First() const { return m_first; }
  std::uint64_t Frames() const { return m_frames; }
  // Frames whose header began after the latest Mark().
  std::uint64_t FramesSinceMark() const { return m_sinceMark; }

private:
  std::size_t Skip(std::size_t size);
  std::size_t Hunt(const std::uint8_t* bytes, std::size_t size);
  void HeaderComplete();
  bool Fits(const std::optional<codec::AudioFrameHeader>& header) const;
  void Count(const codec::AudioFrameHeader& header);

  std::uint32_t m_bodyLeft = 0; // bytes of the current frame still to pass
  std::array<std::uint8_t, codec::kAudioFrameHeaderBytes> m_header{};
  std::size_t m_headerHave = 0;
  bool m_inStep = false;
  // A frame found by its syncword, waiting for the next header to confirm it.
  std::optional<codec::AudioFrameHeader> m_candidate;

  std::optional<codec::AudioFrameHeader> m_first;
  std::uint64_t m_frames = 0;
  std::uint64_t m_sinceMark = 0;
};

} // namespace korvane::report
