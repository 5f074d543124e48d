#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mending/clock_jump_rule.h"
#include "streams/picture_sequencer.h"
#include "support/elementary_builder.h"

namespace korvane::streams {
namespace {

using test::Bytes;

struct Taken {
  std::uint16_t reference;
  std::uint8_t codingType;
  bool key;
  std::int64_t pts;
  std::int64_t dts;
};

class QueueRecorder final : public PictureQueue {
public:
  void VideoStarts(const VideoStream& stream, std::int64_t firstShown) override {
    starts.push_back(firstShown);
    format = stream.format;
  }
  void TakePicture(const Picture& picture) override {
    // The bytes of the test's pictures carry their temporal_reference.
    const auto reference = static_cast<std::uint16_t>(picture.bytes.back() - 0x10);
    taken.push_back({reference, picture.codingType, picture.key, picture.pts, picture.dts});
  }
  std::vector<std::int64_t> starts;
  codec::VideoFormat format;
  std::vector<Taken> taken;
};

// One picture as the cutter hands it on.
struct Input {
  Input(std::uint16_t reference_, std::uint8_t type_, bool headers_ = false,
        std::optional<std::int64_t> pts_ = std::nullopt, bool closedGop_ = false, bool afterLoss_ = false)
      : reference(reference_), type(type_), headers(headers_), pts(pts_), closedGop(closedGop_), afterLoss(afterLoss_) {
  }
  std::uint16_t reference;
  std::uint8_t type;
  bool headers; // a sequence header and a GOP header in front of it
  std::optional<std::int64_t> pts;
  bool closedGop;
  bool afterLoss;
};

constexpr std::int64_t kFrame = 3600; // 25 Hz

std::vector<Taken> Sequence(const std::vector<Input>& inputs, QueueRecorder& recorder) {
  PictureSequencer sequencer(recorder);
  for (const Input& input : inputs) {
    const Bytes bytes = test::CodedPicture(input.reference, input.type, input.headers, input.closedGop);
    const Bytes header = test::Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()});
    CutPicture cut;
    cut.bytes = bytes;
    if (input.headers) {
      cut.sequenceHeader = header;
      cut.groupOfPictures = codec::GroupOfPicturesHeader{input.closedGop, false};
    }
    cut.header = {input.reference, input.type};
    cut.pts = input.pts;
    cut.afterLoss = input.afterLoss;
    sequencer.Cut(cut);
  }
  return recorder.taken;
}

std::vector<std::uint16_t> References(const std::vector<Taken>& taken) {
  std::vector<std::uint16_t> references;
  references.reserve(taken.size());
  for (const Taken& t : taken)
    references.push_back(t.reference);
  return references;
}

TEST(PictureSequencerTest, StartsAtAnIPictureWithASequenceHeaderWithoutTheLeadingBPicturesOfAnOpenGroup) {
  QueueRecorder recorder;
  const auto taken = Sequence({{5, 2, false, 90000},
                               {3, 3},
                               {2, 1, false, 99000}, // an I-picture without a sequence header
                               {0, 3},
                               {2, 1, true, 100000},
                               {0, 3},
                               {1, 3},
                               {5, 2},
                               {3, 3},
                               {4, 3}},
                              recorder);
  EXPECT_EQ(References(taken), (std::vector<std::uint16_t>{2, 5, 3, 4}));
  EXPECT_TRUE(taken[0].key);
  EXPECT_FALSE(taken[1].key);
  EXPECT_EQ(recorder.starts, (std::vector<std::int64_t>{100000}));
  EXPECT_EQ(recorder.format.width, 720u);
}

TEST(PictureSequencerTest, AClosedGroupKeepsItsLeadingBPictures) {
  QueueRecorder recorder;
  const auto taken = Sequence({{2, 1, true, 100000, true}, {0, 3}, {1, 3}, {5, 2}}, recorder);
  EXPECT_EQ(References(taken), (std::vector<std::uint16_t>{2, 0, 1, 5}));
  EXPECT_EQ(recorder.starts, (std::vector<std::int64_t>{100000 - 2 * kFrame}));
}

TEST(PictureSequencerTest, PlacesPicturesWithoutTimeStampsByTheirTemporalReference) {
  QueueRecorder recorder;
  const auto taken = Sequence({{2, 1, true, 100000},
                               {5, 2},
                               {3, 3},
                               {4, 3, false, 104000}, // a stamp of its own holds, and anchors what follows
                               {8, 2},
                               {6, 3},
                               {7, 3},
                               // A new group, no stamp: after the latest picture shown in the group before.
                               {2, 1, true},
                               {0, 3},
                               {1, 3}},
                              recorder);
  std::vector<std::int64_t> pts;
  pts.reserve(taken.size());
  for (const Taken& t : taken)
    pts.push_back(t.pts);
  const std::int64_t groupEnd = 104000 + 4 * kFrame; // picture 8 of the first group
  EXPECT_EQ(pts, (std::vector<std::int64_t>{100000, 100000 + 3 * kFrame, 100000 + kFrame, 104000, 104000 + 4 * kFrame,
                                            104000 + 2 * kFrame, 104000 + 3 * kFrame, groupEnd + 3 * kFrame,
                                            groupEnd + kFrame, groupEnd + 2 * kFrame}));
}

// A recording that begins inside a group does not show where that group ends
// (its last anchor picture may have come before the start): the next group's
// first picture without a time stamp is placed from the picture after it.
TEST(PictureSequencerTest, AGroupAfterOneSeenInPartIsPlacedFromItsOwnNextTimeStamp) {
  QueueRecorder recorder;
  const auto taken = Sequence({{10, 3, false, 100000}, // the group before, from its last B-pictures on
                               {11, 3, false, 100000 + kFrame},
                               {2, 1, true}, // after picture 12 of the group before, which came before the start
                               {0, 3, false, 100000 + 3 * kFrame},
                               {1, 3},
                               {5, 2},
                               {3, 3}},
                              recorder);
  ASSERT_EQ(References(taken), (std::vector<std::uint16_t>{2, 5, 3}));
  EXPECT_EQ(taken[0].pts, 100000 + 5 * kFrame);
  EXPECT_EQ(taken[1].pts, 100000 + 8 * kFrame);
  EXPECT_EQ(recorder.starts, (std::vector<std::int64_t>{100000 + 5 * kFrame}));
}

TEST(PictureSequencerTest, DecodeTimesRiseAndNeverPassThePresentationTimes) {
  QueueRecorder recorder;
  const auto taken = Sequence({{2, 1, true, 100000},
                               {5, 2},
                               {3, 3},
                               {4, 3},
                               {8, 2, false, 90000}, // a time stamp that steps back
                               {6, 3},
                               {7, 3}},
                              recorder);
  ASSERT_EQ(taken.size(), 7u);
  // An anchor is decoded when the anchor before it is shown; the first one a frame before it is shown.
  EXPECT_EQ(taken[0].dts, 100000 - kFrame);
  EXPECT_EQ(taken[1].dts, 100000);
  EXPECT_EQ(taken[2].dts, taken[2].pts);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_LE(taken[i].dts, taken[i].pts) << i;
    if (i > 0) {
      EXPECT_LT(taken[i - 1].dts, taken[i].dts) << i;
    }
  }
}

// A muxer refuses two pictures with one DTS (MP4), or reorders them
// (Matroska's cues): a damaged stamp that gives a B-picture the DTS of the
// anchor before it moves it up by a tick.
TEST(PictureSequencerTest, NoTwoPicturesShareADecodeTime) {
  QueueRecorder recorder;
  const auto taken = Sequence({{2, 1, true, 100000}, {5, 2}, {3, 3, false, 100000}, {4, 3}}, recorder);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[1].dts, 100000); // the P-picture, decoded when the I-picture is shown
  EXPECT_EQ(taken[2].dts, 100001);
  EXPECT_EQ(taken[2].pts, 100001);
  EXPECT_LT(taken[2].dts, taken[3].dts);
}

TEST(PictureSequencerTest, StartsCleanAgainAfterLostBytes) {
  QueueRecorder recorder;
  const auto taken = Sequence({{2, 1, true, 100000},
                               {5, 2},
                               {8, 2, false, std::nullopt, false, true}, // after a lost picture
                               {6, 3},
                               {2, 1, true, 130000},
                               {0, 3},
                               {5, 2}},
                              recorder);
  EXPECT_EQ(References(taken), (std::vector<std::uint16_t>{2, 5, 2, 5}));
}

// After lost bytes, as a mending run sees them (a clock-jump rule judges the
// time stamps), on recordings whose sequence header does not stand in front
// of every group.
class MendingSequence {
public:
  struct Cut {
    std::uint16_t reference;
    std::uint8_t type;
    bool group = false;    // a GOP header in front of it
    bool sequence = false; // and a sequence header in front of that
    std::optional<std::int64_t> pts = std::nullopt;
    bool afterLoss = false;
  };

  std::vector<Taken> Run(const std::vector<Cut>& cuts) {
    PictureSequencer sequencer(m_recorder, &m_clock, &m_mends);
    const Bytes header = test::Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()});
    for (const Cut& input : cuts) {
      const Bytes bytes = test::CodedPicture(input.reference, input.type, input.group, false);
      CutPicture cut;
      cut.bytes = bytes;
      if (input.sequence)
        cut.sequenceHeader = header;
      if (input.group)
        cut.groupOfPictures = codec::GroupOfPicturesHeader{false, false};
      cut.header = {input.reference, input.type};
      cut.pts = input.pts;
      cut.afterLoss = input.afterLoss;
      sequencer.Cut(cut);
    }
    return m_recorder.taken;
  }

private:
  class Discard final : public mending::MendListener {
    void Mended(const mending::Mend&) override {}
  };
  QueueRecorder m_recorder;
  Discard m_mends;
  mending::ClockJumpRule m_clock{m_mends};
};

// Lost bytes in a group: the next group's I-picture, without a time stamp
// of its own, is placed from the B-picture behind it (its leading B-pictures
// go, they refer to the pictures lost), and the output starts again there,
// behind a sequence header or not; the group's P-picture follows it.
TEST(PictureSequencerTest, AfterLostBytesStartsAgainAtTheNextGroupAndPlacesItsFirstPictureFromTheNext) {
  for (const bool sequence : {true, false}) {
    MendingSequence run;
    const auto taken = run.Run({{2, 1, true, true, 100000},
                                {5, 2, false, false, 100000 + 3 * kFrame},
                                {8, 2, false, false, std::nullopt, true}, // after lost packets
                                {6, 3, false, false, 100000 + 4 * kFrame},
                                {2, 1, true, sequence}, // no time stamp of its own
                                {0, 3, false, false, 100000 + 10 * kFrame},
                                {1, 3, false, false, 100000 + 11 * kFrame},
                                {5, 2, false, false, 100000 + 15 * kFrame}});
    ASSERT_EQ(References(taken), (std::vector<std::uint16_t>{2, 5, 2, 5})) << "sequence header: " << sequence;
    EXPECT_EQ(taken[2].pts, 100000 + 12 * kFrame);
    EXPECT_TRUE(taken[2].key);
    EXPECT_EQ(taken[3].pts, 100000 + 15 * kFrame);
  }
}

} // namespace
} // namespace korvane::streams
