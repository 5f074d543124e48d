// The demux's video gap filler: where lost video leaves the stream without a
// picture for a time, pictures that repeat the one before take its place, in
// the order a decoder shows them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "codec/video_header.h"
#include "mending/mend.h"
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

} // namespace
} // namespace korvane::streams
