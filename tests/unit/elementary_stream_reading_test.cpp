// The report's readers of the two elementary streams, fed in pieces of every
// size: start codes and frame headers may straddle the pieces.
#include <gtest/gtest.h>

#include <functional>

#include "report/audio_frame_walker.h"
#include "report/video_stream_scanner.h"
#include "support/pva_builder.h"

namespace korvane::report {
namespace {

using test::Bytes;
using test::Concat;

// Slice data: bytes without a start code prefix.
Bytes SliceData(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>(0x11 + i % 0xE0);
  return bytes;
}

const Bytes kSequenceHeader = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x0E, 0xA6, 0x23, 0x80};
const Bytes kSequenceExtension = {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
const Bytes kGroupOfPictures = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
Bytes Picture(std::uint8_t codingType) {
  return Concat({{0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(codingType << 3 | 0x07), 0xFF, 0xF8},
                 {0x00, 0x00, 0x01, 0x01},
                 SliceData(300)});
}

// A stream that begins inside a picture, as recordings do: two pictures before
// the sequence header, then a GOP of I B B P, with zero stuffing before a start code.
Bytes Mpeg2Video() {
  return Concat({SliceData(40),
                 Picture(2),
                 Picture(3),
                 kSequenceHeader,
                 kSequenceExtension,
                 kGroupOfPictures,
                 Picture(1),
                 Picture(3),
                 Picture(3),
                 {0x00, 0x00},
                 Picture(2)});
}

// Feeds bytes cut at each given position.
void FeedCut(const Bytes& bytes, const std::vector<std::size_t>& cuts,
             const std::function<void(const std::uint8_t*, std::size_t)>& feed) {
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    feed(bytes.data() + from, cut - from);
    from = cut;
  }
  feed(bytes.data() + from, bytes.size() - from);
}

void ExpectPalWide(const VideoStreamScanner& scanner, std::uint64_t pictures) {
  const auto format = scanner.Format();
  ASSERT_TRUE(format);
  EXPECT_TRUE(format->mpeg2);
  EXPECT_EQ(format->width, 720u);
  EXPECT_EQ(format->height, 576u);
  EXPECT_EQ(AspectRatioText(*format), "16:9");
  EXPECT_EQ(format->bitRate, 6000000u);
  EXPECT_EQ(scanner.Pictures(), pictures);
}

TEST(VideoStreamScanner, FindsTheFormatAndCountsThePictures) {
  VideoStreamScanner scanner;
  const Bytes video = Mpeg2Video();
  scanner.Feed(video.data(), video.size());
  ExpectPalWide(scanner, 6);
}

TEST(VideoStreamScanner, ReadsTheSameWhereverTheStreamIsCut) {
  const Bytes video = Mpeg2Video();
  for (std::size_t cut = 0; cut <= video.size(); ++cut) {
    SCOPED_TRACE(cut);
    VideoStreamScanner scanner;
    FeedCut(video, {cut}, [&](const std::uint8_t* b, std::size_t n) { scanner.Feed(b, n); });
    ExpectPalWide(scanner, 6);
  }
  VideoStreamScanner byteByByte;
  for (std::uint8_t byte : video)
    byteByByte.Feed(&byte, 1);
  ExpectPalWide(byteByByte, 6);
}

TEST(VideoStreamScanner, TellsIsoIec11172VideoByTheMissingExtension) {
  VideoStreamScanner scanner;
  const Bytes video = Concat({kSequenceHeader, kGroupOfPictures, Picture(1), Picture(2)});
  scanner.Feed(video.data(), video.size());
  ASSERT_TRUE(scanner.Format());
  EXPECT_FALSE(scanner.Format()->mpeg2);
  EXPECT_EQ(scanner.Pictures(), 2u);
}

TEST(VideoStreamScanner, PassesOverBrokenHeaders) {
  Bytes broken = kSequenceHeader;
  broken[10] = 0x03; // marker_bit cleared
  const Bytes pal = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0xFF, 0xFF, 0xE2, 0x80};
  // A sequence header cut short by the next start code, a broken one, then a good one.
  const Bytes video =
      Concat({{0x00, 0x00, 0x01, 0xB3, 0x2D}, broken, Picture(0), Picture(5), pal, kSequenceExtension, Picture(1)});
  VideoStreamScanner scanner;
  scanner.Feed(video.data(), video.size());
  ASSERT_TRUE(scanner.Format());
  EXPECT_EQ(AspectRatioText(*scanner.Format()), "4:3");
  EXPECT_FALSE(scanner.Format()->bitRate);
  EXPECT_EQ(scanner.Pictures(), 1u);
}

TEST(VideoStreamScanner, KnowsNothingBeforeASequenceHeader) {
  VideoStreamScanner scanner;
  const Bytes video = Concat({Picture(1), Picture(2)});
  scanner.Feed(video.data(), video.size());
  EXPECT_FALSE(scanner.Format());
  EXPECT_EQ(scanner.Pictures(), 2u);
}

// Layer II frames of 576 bytes (192 kbit/s, 48 kHz) whose bodies hold no 0xFF.
Bytes Mp2Frames(std::size_t count) {
  Bytes frames;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes header = {0xFF, 0xFD, 0xA4, 0x04};
    frames.insert(frames.end(), header.begin(), header.end());
    for (std::size_t b = 4; b < 576; ++b)
      frames.push_back(static_cast<std::uint8_t>((i + b) % 0xFF));
  }
  return frames;
}

TEST(AudioFrameWalker, CountsFramesWhereverTheStreamIsCut) {
  const Bytes audio = Mp2Frames(5);
  for (std::size_t cut = 0; cut <= audio.size(); cut += 7) {
    SCOPED_TRACE(cut);
    AudioFrameWalker walker;
    FeedCut(audio, {cut, std::min(audio.size(), cut + 3)},
            [&](const std::uint8_t* b, std::size_t n) { walker.Feed(b, n); });
    EXPECT_EQ(walker.Frames(), 5u);
    ASSERT_TRUE(walker.First());
    EXPECT_EQ(walker.First()->bitRate, 192000u);
  }
}

TEST(AudioFrameWalker, FindsTheFirstWholeFrameBehindAFragment) {
  const Bytes frames = Mp2Frames(6);
  const Bytes audio(frames.begin() + 1000, frames.end()); // inside the second frame
  AudioFrameWalker walker;
  walker.Feed(audio.data(), audio.size());
  EXPECT_EQ(walker.Frames(), 4u);
}

TEST(AudioFrameWalker, TakesNoLoneSyncwordForAFrame) {
  // A header-like pattern with nothing behind it where its frame should end.
  const Bytes audio = Concat({{0x12, 0xFF, 0xFD, 0xA4, 0x04}, Bytes(700, 0x33)});
  AudioFrameWalker walker;
  walker.Feed(audio.data(), audio.size());
  EXPECT_EQ(walker.Frames(), 0u);
  EXPECT_FALSE(walker.First());
}

TEST(AudioFrameWalker, FindsItsStepAgainAfterMissingBytes) {
  const Bytes frames = Mp2Frames(10);
  AudioFrameWalker walker;
  walker.Feed(frames.data(), 4 * 576 + 100); // four frames and a piece of the fifth
  walker.LoseStep();
  walker.Mark();
  walker.Feed(frames.data() + std::ptrdiff_t{6} * 576 + 50, 4 * 576 - 50); // from inside the seventh
  EXPECT_EQ(walker.Frames(), 5u + 3u);                                     // the fifth frame's header had arrived
  EXPECT_EQ(walker.FramesSinceMark(), 3u);
}

} // namespace
} // namespace korvane::report
