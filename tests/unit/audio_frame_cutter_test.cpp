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

// After lost bytes the frames have no time until the next PTS, but they
// took their time all the same: where the frames end counts them, and the
// one cut short by the loss, so that a new clock is closed behind them.
TEST(AudioFrameCutterTest, FramesWithoutATimeAfterABreakCountWhereTheFramesEnd) {
  FrameRecorder recorder;
  AudioFrameCutter cutter(recorder);
  cutter.Mark(9000);
  const Bytes before = Concat({Mp2Frame(1), Mp2Frame(2), Mp2Frame(3)});
  cutter.Feed(before.data(), 2 * 576 + 100); // frame 3 begun
  cutter.Break();
  const Bytes after = Concat({Mp2Frame(4), Mp2Frame(5)});
  cutter.Feed(after.data(), after.size()); // no PTS: frame 4 goes untimed, frame 5 waits for a header
  ASSERT_EQ(recorder.frames.size(), 2u);
  ASSERT_TRUE(cutter.EndOfFrames());
  EXPECT_EQ(*cutter.EndOfFrames(), 9000 + 5 * kMp2FrameTicks);
}

class MendLog final : public mending::MendListener {
public:
  void Mended(const mending::Mend& mend) override { mends.push_back(mend); }
  std::vector<mending::Mend> mends;
};

// A cutter that mends, with what it hands on and what it tells, its first
// PES packet's time 9000.
struct MendingCutter {
  MendingCutter() {
    cutter.Mend(log);
    cutter.Mark(9000);
  }
  FrameRecorder recorder;
  MendLog log;
  AudioFrameCutter cutter{recorder};
};

// Mending passes one broken header over by the length of the frame before; a
// stream that is out of step (bytes dropped in front of the cutter's back)
// breaks every header after, and the cutter must search the syncword again
// rather than pass all of them over.
TEST(AudioFrameCutterTest, MendingPassesOneBrokenHeaderOverAndFindsAStreamOutOfStepAgain) {
  struct Case {
    const char* what;
    Bytes stream;
    std::size_t frames; // handed on
    std::size_t broken; // told as broken
    Bytes last;
  };
  Bytes brokenHeader = Mp2Frame(3);
  brokenHeader[2] = 0xF0; // bitrate_index 1111
  const Bytes frame3 = Mp2Frame(3);
  const Bytes outOfStep(frame3.begin() + 100, frame3.end()); // its first 100 bytes dropped
  const std::vector<Case> cases = {
      {"a broken header", Concat({Mp2Frame(1), Mp2Frame(2), brokenHeader, Mp2Frame(4), Mp2Frame(5)}), 4, 1,
       Mp2Frame(5)},
      {"out of step", Concat({Mp2Frame(1), Mp2Frame(2), outOfStep, Mp2Frame(4), Mp2Frame(5), Mp2Frame(6), Mp2Frame(7)}),
       5, 1, Mp2Frame(7)},
  };
  for (const Case& c : cases) {
    MendingCutter mending;
    auto& [recorder, log, cutter] = mending;
    cutter.Feed(c.stream.data(), c.stream.size());
    const Bytes tail = Mp2Frame(8); // the next header lets the last frame go
    cutter.Feed(tail.data(), 4);
    EXPECT_EQ(recorder.frames.size(), c.frames) << c.what;
    ASSERT_FALSE(recorder.frames.empty()) << c.what;
    EXPECT_EQ(recorder.frames.back().bytes, c.last) << c.what;
    EXPECT_EQ(log.mends.size(), c.broken) << c.what;
    for (const mending::Mend& mend : log.mends)
      EXPECT_EQ(mend.kind, mending::Mend::Kind::AudioFrameBroken) << c.what;
  }
}

// Mending, after lost bytes: the whole frames found before the next PTS are
// held and placed back from it, each one frame's duration before the next;
// not when the stream fell out of step again between them and the PTS, nor
// when more bytes were lost, nor those that would lie over the frames handed
// on before the loss (frame 7's PTS right behind frame 2's end puts 4 and 5
// over 1 and 2).
TEST(AudioFrameCutterTest, MendingPlacesTheFramesFoundAfterLostBytesBackFromTheNextTimeStamp) {
  const Bytes frame3 = Mp2Frame(3);
  const Bytes partOf3(frame3.begin() + 300, frame3.end()); // the loss ended inside frame 3
  struct Case {
    const char* what;
    std::vector<Bytes> afterBreak; // fed after the break, before the PTS; an empty piece: another break
    std::int64_t stamp;            // of the PES packet that frame 7 begins
    std::vector<int> placed;       // the frames handed on after the break, by their content
  };
  const std::vector<Case> cases = {
      {"the frames before the PTS", {partOf3, Mp2Frame(4), Mp2Frame(5), Mp2Frame(6)}, 30000, {4, 5, 6, 7}},
      {"out of step before the PTS", {partOf3, Mp2Frame(4), Mp2Frame(5), partOf3, Mp2Frame(6)}, 30000, {6, 7}},
      {"lost again before the PTS", {partOf3, Mp2Frame(4), Mp2Frame(5), {}, Mp2Frame(6)}, 30000, {6, 7}},
      {"over the frames before the loss",
       {partOf3, Mp2Frame(4), Mp2Frame(5), Mp2Frame(6)},
       9000 + 3 * kMp2FrameTicks,
       {6, 7}},
  };
  for (const Case& c : cases) {
    MendingCutter mending;
    auto& [recorder, log, cutter] = mending;
    const Bytes before = Concat({Mp2Frame(1), Mp2Frame(2)});
    cutter.Feed(before.data(), before.size());
    cutter.Break();
    for (const Bytes& piece : c.afterBreak) {
      if (piece.empty())
        cutter.Break();
      else
        cutter.Feed(piece.data(), piece.size());
    }
    cutter.Mark(c.stamp);
    const Bytes after = Concat({Mp2Frame(7), Mp2Frame(8), Mp2Frame(9)});
    cutter.Feed(after.data(), after.size());
    std::vector<int> placed;
    std::vector<std::int64_t> times;
    for (std::size_t i = 2; i < recorder.frames.size(); ++i) {
      for (int content = 3; content <= 9; ++content)
        if (recorder.frames[i].bytes == Mp2Frame(static_cast<std::uint8_t>(content)))
          placed.push_back(content);
      times.push_back(recorder.frames[i].pts);
    }
    ASSERT_GE(placed.size(), c.placed.size()) << c.what;
    placed.resize(c.placed.size());
    EXPECT_EQ(placed, c.placed) << c.what;
    for (std::size_t i = 0; i < c.placed.size(); ++i)
      EXPECT_EQ(times[i], c.stamp - (7 - c.placed[i]) * kMp2FrameTicks) << c.what << ", frame " << c.placed[i];
  }
}

} // namespace
} // namespace korvane::streams
