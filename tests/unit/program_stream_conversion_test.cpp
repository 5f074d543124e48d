/*
 * Converts synthetic recordings to a program stream, walks the result back into packs and PES
 * packets, and compares what it finds with what the recording was built from. The seed decides
 * which recording is made. The second test feeds two converters in turn and holds each output
 * against a Convert run of the same packets, so state shared between them would show as a
 * difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/muxer_driver.h"
#include "support/program_stream_checker.h"
#include "support/synthetic_recording.h"

namespace korvane {
namespace {

using test::Bytes;
using test::SyntheticRecording;

class ProgramStreamConversionTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ProgramStreamConversionTest, CarriesAllAudioAndVideoInWellFormedPacks) {
  const SyntheticRecording recording(GetParam());
  const test::ProgramStream stream = test::WalkProgramStream(test::MuxerDriver::Convert(recording.packets));
  ASSERT_EQ(stream.error, "");
  ASSERT_TRUE(stream.endCode);

  std::vector<Bytes> audio;
  std::vector<std::int64_t> scrs;
  std::vector<std::int64_t> videoPts;
  // Everything is collected in stream order, so the comparisons below also catch packets that are
  // swapped, doubled or lost.
  for (const test::Pack& pack : stream.packs) {
    scrs.push_back(pack.scr);
    ASSERT_FALSE(pack.pes.empty());
    EXPECT_EQ(pack.pes[0].streamId, 0xC0) << "a pack opens with its audio PES packet";
    for (const test::PesPacket& pes : pack.pes) {
      if (pes.streamId == 0xC0)
        audio.push_back(pes.whole);
      else if (pes.pts >= 0)
        videoPts.push_back(pes.pts);
      // A negative pts means the packet has none; such a video packet may carry 2051 bytes, three
      // more than one with a PTS.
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

// Two converters alive at once, fed packet by packet in turn, each with its own
// recording: neither may see the other's audio PES packet in reception.
TEST(TwoConvertersTest, InterleavedPacketByPacketEachGivesItsOwnSingleRun) {
  const SyntheticRecording recordings[] = {SyntheticRecording(1), SyntheticRecording(2)};
  test::MuxerDriver drivers[2];
  // The longer recording sets the count; once the shorter runs out, the other converter is fed
  // alone.
  for (std::size_t i = 0; i < std::max(recordings[0].packets.size(), recordings[1].packets.size()); ++i)
    for (int which : {0, 1})
      if (i < recordings[which].packets.size())
        drivers[which].Feed(recordings[which].packets[i]);
  for (int which : {0, 1}) {
    drivers[which].End();
    EXPECT_EQ(drivers[which].output, test::MuxerDriver::Convert(recordings[which].packets)) << "recording " << which;
  }
}

} // namespace
} // namespace korvane
