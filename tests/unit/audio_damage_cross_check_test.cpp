// The report counts the audio the program-stream conversion has to mend from
// the packets alone. Here the conversion itself is watched doing it: audio
// made of non-zero bytes shows each zero byte in the output as filled in, and
// the audio bytes missing from the output as dropped.
#include <gtest/gtest.h>

#include <vector>

#include "report/recording_analyzer.h"
#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"
#include "support/pva_builder.h"

namespace korvane {
namespace {

using test::Bytes;

// Audio PES packets, most with a PTS, cut into pieces with video between them;
// some pieces lost, some too long, stray continuations and foreign PES starts.
class DamagedAudio {
public:
  explicit DamagedAudio(std::uint32_t seed) : m_state(seed) {
    Audio(test::AudioContinuation(NonZero(300)), false); // the tail of a PES packet begun before the recording
    for (int i = 0; i < 40; ++i)
      AudioPesPacket(i == 0 || Next(5) != 0);
    if (Next(2) == 0) // the recording ends inside a PES packet
      Audio(test::AudioStart(test::Slice(test::AudioPes(m_pts, NonZero(900)), 0, 400)), true);
  }

  std::vector<Bytes> packets;
  std::uint64_t audioBytesTaken = 0; // audio payload bytes the conversion looks at

private:
  std::uint32_t Next(std::uint32_t below) {
    m_state = m_state * 1664525u + 1013904223u;
    return (m_state >> 8) % below;
  }
  Bytes NonZero(std::size_t n) {
    Bytes bytes(n);
    for (std::uint8_t& b : bytes)
      b = static_cast<std::uint8_t>(1 + Next(255));
    return bytes;
  }
  void Audio(const Bytes& packet, bool taken) {
    packets.push_back(packet);
    if (taken)
      audioBytesTaken += packet.size() - 8;
  }
  void SomeVideo() {
    for (std::uint32_t n = Next(3); n > 0; --n)
      packets.push_back(Next(2) ? test::VideoPacket(NonZero(100 + Next(2000)))
                                : test::VideoPacketWithPts(static_cast<std::uint32_t>(m_pts), 0, NonZero(500)));
  }

  void AudioPesPacket(bool withPts) {
    const Bytes data = NonZero(50 + Next(3000));
    const Bytes pes = withPts ? test::AudioPes(m_pts, data) : test::AudioPesWithoutPts(data);
    m_pts += 2160;
    const std::size_t pieces = 1 + Next(3);
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < pieces && at < pes.size(); ++piece) {
      const std::size_t rest = pes.size() - at;
      const std::size_t size = piece + 1 == pieces ? rest : std::min<std::size_t>(rest, 14 + Next(1500));
      Bytes bytes = test::Slice(pes, at, size);
      at += size;
      if (at == pes.size() && Next(6) == 0) // runs past the PES packet's end
        bytes = test::Concat({bytes, NonZero(1 + Next(40))});
      if (piece > 0 && Next(8) == 0) // lost
        continue;
      Audio(piece == 0 ? test::AudioStart(bytes) : test::AudioContinuation(bytes), true);
      SomeVideo();
    }
    if (Next(10) == 0)
      Audio(test::AudioContinuation(NonZero(1 + Next(200))), true);
    if (Next(10) == 0)
      Audio(test::AudioStart(test::AudioPes(m_pts, NonZero(100), 0xBD)), false);
  }

  std::uint32_t m_state;
  std::int64_t m_pts = 900000;
};

struct Mended {
  std::uint64_t incompletePes = 0;
  std::uint64_t surplusBytes = 0;
};

// What the conversion did, read from its output.
Mended SeenInTheProgramStream(const Bytes& stream, std::uint64_t audioBytesTaken) {
  const test::ProgramStream walked = test::WalkProgramStream(stream);
  EXPECT_EQ(walked.error, "");
  Mended mended;
  std::uint64_t placed = 0;
  for (const test::Pack& pack : walked.packs) {
    for (const test::PesPacket& pes : pack.pes) {
      if (pes.streamId < 0xC0 || pes.streamId >= 0xE0)
        continue;
      const auto lastData =
          std::find_if(pes.payload.rbegin(), pes.payload.rend(), [](std::uint8_t b) { return b != 0; });
      const auto zeros = static_cast<std::uint64_t>(lastData - pes.payload.rbegin());
      mended.incompletePes += zeros > 0 ? 1 : 0;
      placed += pes.whole.size() - zeros;
    }
  }
  mended.surplusBytes = audioBytesTaken - placed;
  return mended;
}

TEST(AudioDamageCrossCheck, ReportCountsWhatTheConversionMends) {
  std::uint64_t incompleteSeen = 0;
  std::uint64_t surplusSeen = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const DamagedAudio recording(seed);
    const Mended converted =
        SeenInTheProgramStream(test::MuxerDriver::Convert(recording.packets), recording.audioBytesTaken);

    report::RecordingAnalyzer analyzer;
    std::uint64_t offset = 0; // one packet after the other, as a reader hands them on
    for (const Bytes& packet : recording.packets) {
      analyzer.Packet(packet.data(), packet.size(), offset);
      offset += packet.size();
    }
    analyzer.InputEnded({});
    const report::Damage damage = analyzer.Report().damage;
    EXPECT_EQ(damage.incompleteAudioPes, converted.incompletePes);
    EXPECT_EQ(damage.surplusAudioBytes, converted.surplusBytes);
    incompleteSeen += converted.incompletePes;
    surplusSeen += converted.surplusBytes;
  }
  // The recordings did exercise both repairs.
  EXPECT_GT(incompleteSeen, 20u);
  EXPECT_GT(surplusSeen, 1000u);
}

} // namespace
} // namespace korvane
