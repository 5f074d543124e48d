#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "streams/audio_frame_cutter.h"
#include "support/elementary_builder.h"

namespace korvane::streams {
namespace {

using test::Bytes;
using test::Concat;
using test::kMp2FrameTicks;
using test::Mp2Frame;

struct Cut {
  Bytes bytes;
  std::int64_t pts;
  std::int64_t duration;
};

class FrameRecorder final : public AudioFrameQueue {
public:
  void TakeAudioFrame(const AudioFrame& frame, const codec::AudioFrameHeader&) override {
    frames.push_back({Bytes(frame.bytes.begin(), frame.bytes.end()), frame.pts, frame.duration});
  }
  std::vector<Cut> frames;
};

void FeedInPieces(AudioFrameCutter& cutter, const Bytes& bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    cutter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
}

TEST(AudioFrameCutterTest, CutsWholeFramesInStepAndPlacesThemFromThePesTime) {
  for (std::size_t piece : {1u, 3u, 100u, 5000u}) {
    FrameRecorder recorder;
    AudioFrameCutter cutter(recorder);
    // The tail of a frame whose start the recording missed, then frames.
    const Bytes tail(200, 0x33);
    cutter.Mark(9000);
    FeedInPieces(cutter, Concat({tail, Mp2Frame(1), Mp2Frame(2), Mp2Frame(3)}), piece);
    cutter.Mark(20000); // the next PES packet: its time holds for the frame that begins in it
    FeedInPieces(cutter, Concat({Mp2Frame(4), Mp2Frame(5)}), piece);
    ASSERT_EQ(recorder.frames.size(), 5u) << piece;
    EXPECT_EQ(recorder.frames[0].bytes, Mp2Frame(1));
    EXPECT_EQ(recorder.frames[4].bytes, Mp2Frame(5));
    EXPECT_EQ(recorder.frames[0].pts, 9000);
    EXPECT_EQ(recorder.frames[2].pts, 9000 + 2 * kMp2FrameTicks);
    EXPECT_EQ(recorder.frames[3].pts, 20000);
    EXPECT_EQ(recorder.frames[4].pts, 20000 + kMp2FrameTicks);
    EXPECT_EQ(recorder.frames[0].duration, kMp2FrameTicks);
  }
}

TEST(AudioFrameCutterTest, AFrameFoundBySyncwordWaitsForTheNextHeader) {
  FrameRecorder recorder;
  AudioFrameCutter cutter(recorder);
  cutter.Mark(9000);
  const Bytes one = Mp2Frame(1);
  cutter.Feed(one.data(), one.size());
  EXPECT_TRUE(recorder.frames.empty());
  const Bytes two = Mp2Frame(2);
  cutter.Feed(two.data(), 4);
  ASSERT_EQ(recorder.frames.size(), 1u);
  cutter.Feed(two.data() + 4, two.size() - 4);
  EXPECT_EQ(recorder.frames.size(), 2u) << "in step, a whole frame goes at once";
}

TEST(AudioFrameCutterTest, AFrameWithBytesMissingIsLeftOut) {
  FrameRecorder recorder;
  AudioFrameCutter cutter(recorder);
  cutter.Mark(9000);
  const Bytes frames = Concat({Mp2Frame(1), Mp2Frame(2), Mp2Frame(3)});
  cutter.Feed(frames.data(), 576 + 300); // frame 2 cut short
  cutter.LoseStep();
  cutter.Mark(9000 + 3 * kMp2FrameTicks);
  const Bytes after = Concat({Mp2Frame(4), Mp2Frame(5)});
  cutter.Feed(after.data(), after.size());
  ASSERT_EQ(recorder.frames.size(), 3u);
  EXPECT_EQ(recorder.frames[0].bytes, Mp2Frame(1));
  EXPECT_EQ(recorder.frames[1].bytes, Mp2Frame(4));
  EXPECT_EQ(recorder.frames[1].pts, 9000 + 3 * kMp2FrameTicks);
}

} // namespace
} // namespace korvane::streams
