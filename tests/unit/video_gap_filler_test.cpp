// The demux's video gap filler: where lost video leaves the stream without a
// picture for a time, pictures that repeat the one before take its place, in
// the order a decoder shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "codec/video_header.h"
#include "mending/mend.h"
#include "streams/picture_cutter.h"
#include "streams/video_gap_filler.h"
#include "support/elementary_builder.h"

namespace korvane::streams {
namespace {

using test::Bytes;
using test::Concat;

constexpr std::int64_t kFrame = 3600; // 25 Hz

class Written final : public AccessUnitSink, public mending::MendListener {
public:
  void Begin(const StreamSet&) override {}
  // The pictures as written: the source's by their temporal_reference, "S"
  // for a P-picture made here, "b" for a B-picture (the source's slices are
  // filled with 0x10 plus it).
  void WritePicture(const Picture& picture) override {
    const auto header = codec::ParsePictureHeader(picture.bytes.data() + 4, picture.bytes.size() - 4);
    const bool source = header && picture.bytes.back() == 0x10 + header->temporalReference;
    order += source ? std::to_string(header->temporalReference) + " "
                    : (picture.codingType == codec::kPictureTypeB ? "b " : "S ");
  }
  void WriteAudioFrame(const AudioFrame&) override {}
  void End() override {}
  void Mended(const mending::Mend& mend) override { filled += mend.frames; }
  std::string order;
  std::uint64_t filled = 0;
};

struct In {
  std::uint16_t reference;
  std::uint8_t type;
  std::optional<std::int64_t> restart; // the frame a restart after lost data shows first
};

struct Case {
  const char* name;
  std::vector<In> pictures;
  std::string order;
};

TEST(VideoGapFiller, FillsLostTimeWherePicturesAreShownAndKeepsAnchorsAtTheirPlace) {
  constexpr std::uint8_t I = codec::kPictureTypeI;
  constexpr std::uint8_t P = codec::kPictureTypeP;
  constexpr std::uint8_t B = codec::kPictureTypeB;
  const std::vector<Case> cases = {
      {"nothing lost", {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {4, B, {}}}, "2 0 1 5 3 4 "},
      // B6 and B7, shown right before P8, went with the data after it.
      {"the B-pictures in front of an anchor lost",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {4, B, {}}, {8, P, {}}, {12, I, 12}},
       "2 0 1 5 3 4 S S 8 S S S 12 "},
      // B7 went: a B-picture that shows P8 takes its place in front of it.
      {"the last B-picture in front of an anchor lost",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {4, B, {}}, {8, P, {}}, {6, B, {}}, {12, I, 12}},
       "2 0 1 5 3 4 8 6 b S S S 12 "},
      {"lost before the first B-picture of an anchor",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {12, I, 12}},
       "2 0 1 S S 5 S S S S S S 12 "},
  };
  const Bytes sequenceHeader = Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()});
  const auto header = codec::ParseSequenceHeader(sequenceHeader.data() + 4, sequenceHeader.size() - 4);
  ASSERT_TRUE(header);
  StreamSet streams;
  streams.video = VideoStream{codec::DescribeVideo(*header, std::nullopt), sequenceHeader};
  for (const Case& c : cases) {
    Written written;
    VideoGapFiller filler(written, written);
    filler.Begin(streams);
    std::int64_t dts = 0;
    for (const In& in : c.pictures) {
      const Bytes bytes = test::CodedPicture(in.reference, in.type);
      Picture picture;
      picture.bytes = bytes;
      picture.codingType = in.type;
      picture.pts = in.reference * kFrame;
      picture.dts = dts++;
      if (in.restart)
        picture.restartShownPts = *in.restart * kFrame;
      filler.WritePicture(picture);
    }
    filler.End();
    EXPECT_EQ(written.order, c.order) << c.name;
  }
}

// Hands the filler what the picture cutter cuts, as the sequencer would: the
// pictures marked dropped go (they could not be placed after lost data).
class CutToFiller final : public CutPictureListener {
public:
  CutToFiller(VideoGapFiller& filler, const std::vector<In>& pictures, const std::vector<bool>& dropped)
      : m_filler(filler), m_pictures(pictures), m_dropped(dropped) {}
  void Cut(const CutPicture& cut) override {
    const std::size_t index = m_next++;
    if (m_dropped[index])
      return;
    Picture picture;
    picture.bytes = cut.bytes;
    picture.codingType = cut.header.codingType;
    picture.pts = cut.header.temporalReference * kFrame;
    picture.dts = static_cast<std::int64_t>(index);
    if (m_pictures[index].restart)
      picture.restartShownPts = *m_pictures[index].restart * kFrame;
    m_filler.WritePicture(picture);
  }

private:
  VideoGapFiller& m_filler;
  const std::vector<In>& m_pictures;
  const std::vector<bool>& m_dropped;
  std::size_t m_next = 0;
};

struct LentCase {
  const char* name;
  std::vector<In> pictures;
  std::vector<bool> dropped;
  std::string order;
  std::size_t loseAfter = SIZE_MAX; // the stream loses bytes after this picture
};

// The anchor picture held until the next picture stays where the cutter cut
// it; when the pictures after it go, the cutter overwrites it before the next
// picture comes, and the filler must have copied it by then.
TEST(VideoGapFiller, HoldsAnchorsWhereTheCutterLendsThemUntilItOverwritesThem) {
  constexpr std::uint8_t I = codec::kPictureTypeI;
  constexpr std::uint8_t P = codec::kPictureTypeP;
  constexpr std::uint8_t B = codec::kPictureTypeB;
  const std::vector<LentCase> cases = {
      {"nothing lost",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {4, B, {}}},
       {false, false, false, false, false, false},
       "2 0 1 5 3 4 "},
      {"the last picture an anchor, held to the end",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}},
       {false, false, false, false},
       "2 0 1 5 "},
      {"one picture after the anchor went",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {12, I, 12}},
       {false, false, false, false, true, false},
       "2 0 1 S S 5 S S S S S S 12 "},
      {"two pictures after the anchor went",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {3, B, {}}, {4, B, {}}, {12, I, 12}},
       {false, false, false, false, true, true, false},
       "2 0 1 S S 5 S S S S S S 12 "},
      {"the stream lost bytes after the anchor",
       {{2, I, 0}, {0, B, {}}, {1, B, {}}, {5, P, {}}, {12, I, 12}},
       {false, false, false, false, false},
       "2 0 1 S S 5 S S S S S S 12 ",
       3},
  };
  const Bytes sequenceHeader = Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()});
  const auto header = codec::ParseSequenceHeader(sequenceHeader.data() + 4, sequenceHeader.size() - 4);
  ASSERT_TRUE(header);
  StreamSet streams;
  streams.video = VideoStream{codec::DescribeVideo(*header, std::nullopt), sequenceHeader};
  // A block a few pictures long fills, and the picture being received moves
  // to the other block, often; the default one is moved far less.
  for (const std::size_t capacity : {PictureCutter::kDefaultCapacity, std::size_t{256}, std::size_t{500}})
    for (const LentCase& c : cases) {
      SCOPED_TRACE(capacity);
      Written written;
      VideoGapFiller filler(written, written);
      CutToFiller sequencer(filler, c.pictures, c.dropped);
      PictureCutter cutter(sequencer, capacity);
      filler.BorrowFrom(cutter);
      filler.Begin(streams);
      for (std::size_t index = 0; index < c.pictures.size(); ++index) {
        const Bytes bytes = test::CodedPicture(c.pictures[index].reference, c.pictures[index].type);
        cutter.Feed(bytes.data(), bytes.size());
        if (index == c.loseAfter)
          cutter.Lose();
      }
      cutter.Flush();
      filler.End();
      EXPECT_EQ(written.order, c.order) << c.name;
    }
}

} // namespace
} // namespace korvane::streams
