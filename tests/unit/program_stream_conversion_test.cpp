#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pva/pva_packet.h"
#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"

namespace korvane {
namespace {

using test::Bytes;

// A made-up recording: audio PES packets, most with a PTS, cut into pieces
// with video packets in between, and what the program stream must carry of it.
class SyntheticRecording {
public:
  explicit SyntheticRecording(std::uint32_t seed) : m_state(seed) {
    Video(); // before the time base: dropped
    for (int i = 0; i < 60; ++i)
      AudioPesPacket(i == 0 || Next(4) != 0);
  }

  std::vector<Bytes> packets;
  std::vector<Bytes> audio;           // whole, in order (first PTS 9000: unchanged)
  std::vector<std::int64_t> packScrs; // one pack per audio PTS
  std::vector<std::int64_t> videoPts; // of the accepted time-stamped video packets
  Bytes video;                        // video payload that must come out

private:
  std::uint32_t Next(std::uint32_t below) {
    m_state = m_state * 1664525u + 1013904223u;
    return (m_state >> 8) % below;
  }
  Bytes RandomBytes(std::size_t n) {
    Bytes bytes(n);
    for (std::uint8_t& b : bytes)
      b = static_cast<std::uint8_t>(Next(256));
    return bytes;
  }

  void AudioPesPacket(bool withPts) {
    const Bytes data = RandomBytes(200 + Next(4000));
    const Bytes pes = withPts ? test::AudioPes(m_audioPts, data) : test::AudioPesWithoutPts(data);
    if (withPts) {
      packScrs.push_back(m_audioPts - 9000);
      m_audioPts += 2160;
    }
    audio.push_back(pes);
    const std::size_t pieces = 1 + Next(3);
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < pieces && at < pes.size(); ++piece) {
      const std::size_t rest = pes.size() - at;
      const std::size_t size = piece + 1 == pieces ? rest : std::min<std::size_t>(rest, 14 + Next(1400));
      packets.push_back(piece == 0 ? test::AudioStart(test::Slice(pes, at, size))
                                   : test::AudioContinuation(test::Slice(pes, at, size)));
      m_timeBaseFixed = true;
      at += size;
      for (std::uint32_t v = Next(4); v > 0; --v)
        Video();
    }
  }

  void Video() {
    const bool withPts = Next(3) == 0;
    const unsigned pre = withPts ? Next(4) : 0;
    const Bytes data = RandomBytes(pre + Next(static_cast<std::uint32_t>(PVA_MAX_PAYLOAD_SIZE - 4 - pre)));
    if (withPts) {
      packets.push_back(test::VideoPacketWithPts(m_videoPts, pre, data));
      if (m_timeBaseFixed) {
        videoPts.push_back(m_videoPts);
        video.insert(video.end(), data.begin() + (m_videoStarted ? 0 : pre), data.end());
        m_videoStarted = true;
      }
      m_videoPts += 3600;
    } else {
      packets.push_back(test::VideoPacket(data));
      if (m_videoStarted)
        video.insert(video.end(), data.begin(), data.end());
    }
  }

  std::uint32_t m_state;
  std::int64_t m_audioPts = 9000;
  std::uint32_t m_videoPts = 9500;
  bool m_timeBaseFixed = false;
  bool m_videoStarted = false;
};

class ProgramStreamConversionTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ProgramStreamConversionTest, CarriesAllAudioAndVideoInWellFormedPacks) {
  const SyntheticRecording recording(GetParam());
  const test::ProgramStream stream = test::WalkProgramStream(test::MuxerDriver::Convert(recording.packets));
  ASSERT_EQ(stream.error, "");
  ASSERT_TRUE(stream.endCode);

  std::vector<Bytes> audio;
  std::vector<std::int64_t> scrs;
  std::vector<std::int64_t> videoPts;
  for (const test::Pack& pack : stream.packs) {
    scrs.push_back(pack.scr);
    ASSERT_FALSE(pack.pes.empty());
    EXPECT_EQ(pack.pes[0].streamId, 0xC0) << "a pack opens with its audio PES packet";
    for (const test::PesPacket& pes : pack.pes) {
      if (pes.streamId == 0xC0)
        audio.push_back(pes.whole);
      else if (pes.pts >= 0)
        videoPts.push_back(pes.pts);
      if (pes.streamId == 0xE0) {
        EXPECT_LE(pes.payload.size(), pes.pts >= 0 ? 2048u : 2051u);
      }
    }
  }
  EXPECT_EQ(audio, recording.audio);
  EXPECT_EQ(scrs, recording.packScrs);
  EXPECT_EQ(videoPts, recording.videoPts);
  EXPECT_EQ(stream.Payloads(0xE0), recording.video);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProgramStreamConversionTest, ::testing::Values(1u, 2u, 3u, 0xC0FFEEu));

} // namespace
} // namespace korvane
