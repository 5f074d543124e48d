#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

TEST(PictureCutterTest, PiecesOfAnySizeCutAsTheWhole) {
  const Stream s;
  const std::vector<Cut> whole = CutInPieces(s.all, s.all.size());
  for (std::size_t piece = 1; piece <= 20; ++piece) {
    const std::vector<Cut> cuts = CutInPieces(s.all, piece);
    ASSERT_EQ(cuts.size(), whole.size()) << piece;
    for (std::size_t i = 0; i < cuts.size(); ++i)
      EXPECT_EQ(cuts[i].bytes, whole[i].bytes) << "piece " << piece << ", picture " << i;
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
