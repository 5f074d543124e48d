#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "streams/picture_cutter.h"
#include "support/elementary_builder.h"

namespace korvane::streams {
namespace {

using test::Bytes;
using test::Concat;

struct Cut {
  Bytes bytes;
  Bytes sequenceHeader;
  std::optional<codec::GroupOfPicturesHeader> group;
  std::uint16_t temporalReference = 0;
  std::uint8_t codingType = 0;
  std::optional<std::int64_t> pts;
  bool afterLoss = false;
};

class CutRecorder final : public CutPictureListener {
public:
  void Cut(const CutPicture& picture) override {
    cuts.push_back({Bytes(picture.bytes.begin(), picture.bytes.end()),
                    Bytes(picture.sequenceHeader.begin(), picture.sequenceHeader.end()), picture.groupOfPictures,
                    picture.header.temporalReference, picture.header.codingType, picture.pts, picture.afterLoss});
  }
  std::vector<struct Cut> cuts;
};

// A GOP as an encoder sends it: I2 B0 B1 P5 B3 B4, after bytes of a picture whose start is missing.
struct Stream {
  Bytes tail = test::SliceCode(40, 0x77);
  Bytes i2 = test::CodedPicture(2, 1, true);
  Bytes b0 = test::CodedPicture(0, 3);
  Bytes b1 = test::CodedPicture(1, 3);
  Bytes p5 = test::CodedPicture(5, 2);
  Bytes end{0x00, 0x00, 0x01, 0xB7}; // sequence_end_code, part of the last picture
  Bytes all = Concat({tail, i2, b0, b1, p5, end});
};

std::vector<Cut> CutInPieces(const Bytes& stream, std::size_t piece, std::size_t capacity = 4096) {
  CutRecorder recorder;
  PictureCutter cutter(recorder, capacity);
  for (std::size_t at = 0; at < stream.size(); at += piece)
    cutter.Feed(stream.data() + at, std::min(piece, stream.size() - at));
  cutter.Flush();
  return recorder.cuts;
}

TEST(PictureCutterTest, CutsEachPictureWithTheHeadersBeforeIt) {
  const Stream s;
  const std::vector<Cut> cuts = CutInPieces(s.all, s.all.size());
  ASSERT_EQ(cuts.size(), 4u);
  EXPECT_EQ(cuts[0].bytes, s.i2);
  EXPECT_EQ(cuts[0].sequenceHeader, Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()}));
  ASSERT_TRUE(cuts[0].group);
  EXPECT_FALSE(cuts[0].group->closedGop);
  EXPECT_EQ((std::vector{cuts[0].temporalReference, cuts[1].temporalReference, cuts[3].temporalReference}),
            (std::vector<std::uint16_t>{2, 0, 5}));
  EXPECT_EQ((std::vector{cuts[0].codingType, cuts[1].codingType, cuts[3].codingType}),
            (std::vector<std::uint8_t>{1, 3, 2}));
  EXPECT_EQ(cuts[1].bytes, s.b0);
  EXPECT_TRUE(cuts[1].sequenceHeader.empty());
  EXPECT_FALSE(cuts[1].group);
  EXPECT_EQ(cuts[3].bytes, Concat({s.p5, s.end}));
}

// Pieces of any size, and blocks just large enough for a picture and the
// bytes behind the next start code up to several times that: a full block
// moves the picture being received, with its headers' places, to the front at
// every place in it.
TEST(PictureCutterTest, PiecesOfAnySizeAndBlocksOfAnySizeCutAsTheWhole) {
  const Stream s;
  const Bytes stream = Concat({s.all, s.i2, s.b0, s.i2, s.p5, s.end});
  const std::vector<Cut> whole = CutInPieces(stream, stream.size());
  std::size_t largest = 0;
  for (const Cut& cut : whole)
    largest = std::max(largest, cut.bytes.size());
  for (std::size_t capacity = largest + 12; capacity <= 3 * largest; capacity += 5)
    for (std::size_t piece = 1; piece <= 20; ++piece) {
      const std::vector<Cut> cuts = CutInPieces(stream, piece, capacity);
      ASSERT_EQ(cuts.size(), whole.size()) << "piece " << piece << ", capacity " << capacity;
      for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::string where = "piece " + std::to_string(piece) + ", capacity " + std::to_string(capacity) +
                                  ", picture " + std::to_string(i);
        EXPECT_EQ(cuts[i].bytes, whole[i].bytes) << where;
        EXPECT_EQ(cuts[i].sequenceHeader, whole[i].sequenceHeader) << where;
        EXPECT_EQ(cuts[i].group.has_value(), whole[i].group.has_value()) << where;
        EXPECT_EQ(cuts[i].codingType, whole[i].codingType) << where;
        EXPECT_FALSE(cuts[i].afterLoss) << where;
      }
    }
}

TEST(PictureCutterTest, TimeStampAppliesToTheFirstPictureStartingAtOrAfterIt) {
  const Stream s;
  CutRecorder recorder;
  PictureCutter cutter(recorder, 4096);
  cutter.Feed(s.tail.data(), s.tail.size());
  cutter.Stamp(1000); // before I2's sequence header: I2's
  cutter.Feed(s.i2.data(), 30);
  cutter.Stamp(2000); // inside I2's headers, before its picture header: I2's, the later one holding
  cutter.Feed(s.i2.data() + 30, s.i2.size() - 30);
  cutter.Feed(s.b0.data(), s.b0.size());
  cutter.Feed(s.b1.data(), 40);
  cutter.Stamp(3000); // inside B1: P5's
  cutter.Feed(s.b1.data() + 40, s.b1.size() - 40);
  cutter.Feed(s.p5.data(), s.p5.size());
  cutter.Flush();
  ASSERT_EQ(recorder.cuts.size(), 4u);
  EXPECT_EQ(recorder.cuts[0].pts, 2000);
  EXPECT_EQ(recorder.cuts[1].pts, std::nullopt);
  EXPECT_EQ(recorder.cuts[2].pts, std::nullopt);
  EXPECT_EQ(recorder.cuts[3].pts, 3000);
}

TEST(PictureCutterTest, TwoFieldPicturesMakeOne) {
  const Bytes top = Concat({test::PictureCode(0, 1), test::PictureCodingExtensionCode(1), test::SliceCode(60)});
  const Bytes bottom = Concat({test::PictureCode(0, 2), test::PictureCodingExtensionCode(2), test::SliceCode(60)});
  const Bytes next = test::CodedPicture(1, 2);
  const Bytes frame = Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode(), top, bottom});
  const std::vector<Cut> cuts = CutInPieces(Concat({frame, next}), 7);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0].bytes, frame);
  EXPECT_EQ(cuts[0].codingType, 1);
  EXPECT_EQ(cuts[1].bytes, next);

  // A time stamp of the second field is the frame's: it does not pass on to the next picture.
  CutRecorder recorder;
  PictureCutter cutter(recorder, 4096);
  const Bytes first = Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode(), top});
  cutter.Stamp(1000);
  cutter.Feed(first.data(), first.size());
  cutter.Stamp(2800);
  cutter.Feed(bottom.data(), bottom.size());
  cutter.Feed(next.data(), next.size());
  cutter.Flush();
  ASSERT_EQ(recorder.cuts.size(), 2u);
  EXPECT_EQ(recorder.cuts[0].pts, 1000);
  EXPECT_EQ(recorder.cuts[1].pts, std::nullopt);
}

// After lost bytes, the open GOP's header in front of the next picture gets
// broken_link, also where a full block has moved that picture to its front
// (behind the bytes of the picture whose header was lost, which go).
TEST(PictureCutterTest, AGroupAfterALossGetsBrokenLinkWhereverTheBlockHoldsIt) {
  const Stream s;
  const Bytes headless = test::SliceCode(90, 0x66);
  const Bytes stream = Concat({headless, s.i2, s.b0});
  const Bytes groupStartCode{0x00, 0x00, 0x01, 0xB8};
  const auto group = static_cast<std::size_t>(
      std::search(s.i2.begin(), s.i2.end(), groupStartCode.begin(), groupStartCode.end()) - s.i2.begin());
  Bytes marked = s.i2;
  marked[group + 7] |= 0x20; // broken_link, behind the start code and time_code
  for (std::size_t capacity = s.i2.size() + 12; capacity <= stream.size() + 12; capacity += 3)
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{33}}) {
      CutRecorder recorder;
      PictureCutter cutter(recorder, capacity);
      cutter.Lose();
      for (std::size_t at = 0; at < stream.size(); at += piece)
        cutter.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      cutter.Flush();
      ASSERT_EQ(recorder.cuts.size(), 2u) << "capacity " << capacity << ", piece " << piece;
      EXPECT_EQ(recorder.cuts[0].bytes, marked) << "capacity " << capacity << ", piece " << piece;
      ASSERT_TRUE(recorder.cuts[0].group);
      EXPECT_TRUE(recorder.cuts[0].group->brokenLink);
      EXPECT_TRUE(recorder.cuts[0].afterLoss);
    }
}

TEST(PictureCutterTest, APictureLargerThanTheBlockIsLostAndSaidSo) {
  const Bytes big = Concat({test::PictureCode(3, 2), test::SliceCode(600)});
  const Bytes after = test::CodedPicture(0, 1, true);
  const Stream s;
  const std::vector<Cut> cuts = CutInPieces(Concat({s.i2, big, after}), 64, 512);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0].bytes, s.i2);
  EXPECT_FALSE(cuts[0].afterLoss);
  EXPECT_EQ(cuts[1].bytes, after);
  EXPECT_TRUE(cuts[1].afterLoss);
}

} // namespace
} // namespace korvane::streams
