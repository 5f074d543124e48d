#pragma once

#include <cstdint>
#include <vector>

#include "support/pva_builder.h"

namespace korvane::test {

// A made-up recording: audio PES packets, most with a PTS, cut into pieces
// with video packets in between, and what the program stream must carry of it.
// Each seed gives another recording.
class SyntheticRecording {
public:
  explicit SyntheticRecording(std::uint32_t seed);

  Bytes File() const; // the packets back to back, as a PVA file holds them

  std::vector<Bytes> packets;
  std::vector<Bytes> audio;           // whole, in order (first PTS 9000: unchanged)
  std::vector<std::int64_t> packScrs; // one pack per audio PTS
  std::vector<std::int64_t> videoPts; // of the accepted time-stamped video packets
  Bytes video;                        // video payload that must come out

private:
  std::uint32_t Next(std::uint32_t below);
  Bytes RandomBytes(std::size_t n);
  void AudioPesPacket(bool withPts);
  void Video();

  std::uint32_t m_state;
  std::int64_t m_audioPts = 9000;
  std::uint32_t m_videoPts = 9500;
  bool m_timeBaseFixed = false;
  bool m_videoStarted = false;
};

} // namespace korvane::test
