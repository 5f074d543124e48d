/*
 * Generates a pseudo-random recording and, in the same pass, the result a correct conversion must
 * give. The constructor does all the work: each audio PES packet is cut into pieces, with up to
 * three video packets after each piece. Two flags follow the converter's expected state and decide
 * which video counts as output. Every choice draws from one generator, so adding or reordering a
 * draw changes all that follows for a given seed.
 */
#include "support/synthetic_recording.h"

#include <algorithm>

#include "pva/pva_packet.h"
#include "support/muxer_driver.h"

namespace korvane::test {

SyntheticRecording::SyntheticRecording(std::uint32_t seed) : m_state(seed) {
  Video(); // before the time base: dropped
  // The first PES packet must carry a PTS, since it fixes the time base; about three in four of
  // the others do.
  for (int i = 0; i < 60; ++i)
    AudioPesPacket(i == 0 || Next(4) != 0);
}

Bytes SyntheticRecording::File() const {
  Bytes file;
  for (const Bytes& packet : packets)
    file.insert(file.end(), packet.begin(), packet.end());
  return file;
}

// The low bits of such a generator repeat after short periods, so the top 24 are used. below must
// not be 0.
std::uint32_t SyntheticRecording::Next(std::uint32_t below) {
  m_state = m_state * 1664525u + 1013904223u;
  return (m_state >> 8) % below;
}

Bytes SyntheticRecording::RandomBytes(std::size_t n) {
  Bytes bytes(n);
  for (std::uint8_t& b : bytes)
    b = static_cast<std::uint8_t>(Next(256));
  return bytes;
}

void SyntheticRecording::AudioPesPacket(bool withPts) {
  const Bytes data = RandomBytes(200 + Next(4000));
  const Bytes pes = withPts ? AudioPes(m_audioPts, data) : AudioPesWithoutPts(data);
  if (withPts) {
    // The first PTS, 9000, maps to SCR 0, the next to 2160. Packets without a PTS open no pack.
    packScrs.push_back(m_audioPts - 9000);
    m_audioPts += 2160;
  }
  audio.push_back(pes);
  const std::size_t pieces = 1 + Next(3);
  std::size_t at = 0;
  for (std::size_t piece = 0; piece < pieces && at < pes.size(); ++piece) {
    const std::size_t rest = pes.size() - at;
    // The last piece takes all that is left. Earlier ones have at least 14 bytes if available,
    // enough for a whole PES header with PTS.
    const std::size_t size = piece + 1 == pieces ? rest : std::min<std::size_t>(rest, 14 + Next(1400));
    packets.push_back(piece == 0 ? AudioStart(Slice(pes, at, size)) : AudioContinuation(Slice(pes, at, size)));
    m_timeBaseFixed = true;
    at += size;
    for (std::uint32_t v = Next(4); v > 0; --v)
      Video();
  }
}

void SyntheticRecording::Video() {
  const bool withPts = Next(3) == 0;
  const unsigned pre = withPts ? Next(4) : 0;
  // Leaves room for the four stamp bytes within the largest payload.
  const Bytes data = RandomBytes(pre + Next(static_cast<std::uint32_t>(PVA_MAX_PAYLOAD_SIZE - 4 - pre)));
  if (withPts) {
    packets.push_back(VideoPacketWithPts(m_videoPts, pre, data));
    if (m_timeBaseFixed) {
      videoPts.push_back(m_videoPts);
      // Output begins at the first stamped packet after the time base, without its pre-bytes;
      // later packets count whole.
      video.insert(video.end(), data.begin() + (m_videoStarted ? 0 : pre), data.end());
      m_videoStarted = true;
    }
    m_videoPts += 3600;
  } else {
    packets.push_back(VideoPacket(data));
    if (m_videoStarted)
      video.insert(video.end(), data.begin(), data.end());
  }
}

} // namespace korvane::test
