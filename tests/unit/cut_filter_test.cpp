/*
 * Runs CutFilter over a made-up broadcast and checks which pictures and audio frames come out, and
 * at what times. Recording works out the source times, and Feed turns them into access units
 * passed to the filter between Begin and End, while Recorder sits behind the filter and keeps the
 * output. A picture carries its group in its last byte and an audio frame its index in bytes 4 and
 * 5, so the tests can match output to source and compute the shift applied. The filter's Summary
 * is read once Feed has returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "cutting/cut_filter.h"
#include "cutting/picture_layout.h"
#include "support/elementary_builder.h"

namespace korvane::cutting {
namespace {

using test::Bytes;

constexpr std::int64_t kFrame = 3600; // 25 Hz
constexpr int kGroupLength = 12;
constexpr std::int64_t kStart = 900000; // the first picture shown
// MPEG audio at 44.1 kHz: 1152 samples are 2351.02 ticks, no whole number of them in a picture.
constexpr double kAudioTicks = 1152.0 * 90000 / 44100;

// In coded order, as broadcasts send them: I B B P B B ..., the B-pictures
// before each I-picture shown before it.
constexpr std::uint16_t kReferences[kGroupLength] = {2, 0, 1, 5, 3, 4, 8, 6, 7, 11, 9, 10};

struct SourcePicture {
  int group;
  // Display position within the group, 0 to 11. Position 2 is the I-picture, which comes first in
  // coded order.
  std::uint16_t reference;
  std::int64_t pts;
};

// What the output got: each unit's identity and times.
class Recorder final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& streams_) override {
    begun = true;
    streams = streams_;
  }
  void WritePicture(const streams::Picture& picture) override {
    pictures.push_back(picture);
    // The tests take a picture's identity from this copy and only its times from pictures, so both
    // vectors must grow together.
    bytes.emplace_back(picture.bytes.begin(), picture.bytes.end());
  }
  void WriteAudioFrame(const streams::AudioFrame& frame) override {
    // Undoes what FeedAudio wrote, high byte first: frame 300 carries 1 and 44, and 1 * 256 + 44
    // is 300.
    audio.push_back({frame.bytes[4] * 256 + frame.bytes[5], frame.pts, frame.duration});
  }
  void End() override { ended = true; }

  struct Frame {
    int index;
    std::int64_t pts;
    std::int64_t duration;
  };
  bool begun = false;
  bool ended = false;
  streams::StreamSet streams;
  std::vector<streams::Picture> pictures;
  std::vector<Bytes> bytes;
  std::vector<Frame> audio;
};

// The group and temporal_reference a test picture carries in its slices.
std::pair<int, int> IdentityOf(const Bytes& bytes) {
  const auto layout = LayoutOf(bytes);
  // An ASSERT would not compile in a function that returns a value, so a picture without a layout
  // gives reference -1 and the caller's comparison fails too.
  EXPECT_TRUE(layout);
  return {bytes[bytes.size() - 1] - 1, layout ? layout->temporalReference : -1};
}

class Recording {
public:
  // groups of open GOPs, the first without its leading B-pictures, as the sequencer starts.
  explicit Recording(int groups) {
    for (int g = 0; g < groups; ++g)
      for (int i = 0; i < kGroupLength; ++i) {
        const std::uint16_t reference = kReferences[i];
        if (g == 0 && reference < 2)
          continue; // the sequencer left the first group's leading B-pictures out
        // Reference 2 falls on the group's start. In group 1 the I-picture is shown 12 frames
        // after kStart and its leading B-pictures, 0 and 1, at 10 and 11 frames, right after group
        // 0's last picture at 9.
        pictures.push_back({g, reference, kStart + (g * kGroupLength + reference - 2) * kFrame});
      }
    // One frame past the last picture shown, reference 11 of the last group; audio frames start
    // before this point.
    const std::int64_t end = kStart + (groups * kGroupLength - 2) * kFrame;
    for (int i = 0;; ++i) {
      // Audio starts 1000 ticks ahead of the first picture, so frame edges and picture edges do
      // not line up. Rounding i * kAudioTicks afresh, not adding up rounded lengths, keeps every
      // time within half a tick however long the recording.
      const std::int64_t pts = kStart - 1000 + std::llround(i * kAudioTicks);
      if (pts >= end)
        break;
      audio.push_back(pts);
    }
  }

  // Feeds it in the order a recording carries it: each audio frame lead
  // ticks ahead of the picture decoded at its time.
  void Feed(CutFilter& filter, std::int64_t lead, bool sequenceHeaderEveryGroup = true) const {
    streams::StreamSet set;
    set.video = streams::VideoStream{};
    set.video->format.frameRate = {25, 1};
    set.audio = streams::AudioStream{};
    filter.Begin(set);
    std::size_t a = 0;
    std::optional<std::int64_t> anchorBefore;
    std::int64_t lastDts = 0;
    for (const SourcePicture& picture : pictures) {
      const bool intra = picture.reference == 2;
      // The anchors are references 2, 5, 8 and 11, which leave remainder 2 when divided by 3; the
      // others are B-pictures.
      const bool b = !intra && (picture.reference % 3) != 2;
      std::int64_t dts = picture.pts;
      if (!b) {
        // An anchor is decoded when the anchor before it is shown: the P-picture 5 of group 0 is
        // shown at kStart + 3 frames and decoded at kStart. The first picture has no anchor before
        // it and is decoded one frame before it is shown.
        dts = anchorBefore.value_or(picture.pts - kFrame);
        anchorBefore = picture.pts;
      }
      dts = std::max(dts, lastDts + 1);
      lastDts = dts;
      // With a lead of 90000 the audio up to one second past this picture's decoding time goes in
      // first; a negative lead holds audio back by that much.
      while (a < audio.size() && audio[a] <= dts + lead)
        FeedAudio(filter, a++);
      const bool sequence = intra && (sequenceHeaderEveryGroup || picture.group % 3 == 0);
      Bytes bytes;
      if (intra)
        bytes = test::Concat(
            {sequence ? test::Concat({test::SequenceHeaderCode(), test::SequenceExtensionCode()}) : Bytes{},
             test::GroupOfPicturesCode()});
      // The slice is filled with group + 1, which IdentityOf reads from the last byte and takes 1
      // off. It must stay the last element, and the value must fit in a byte, which the 42 groups
      // used here do.
      bytes = test::Concat({bytes,
                            test::PictureCode(picture.reference, b       ? 3
                                                                 : intra ? 1
                                                                         : 2),
                            test::SliceCode(40, static_cast<std::uint8_t>(picture.group + 1))});
      streams::Picture unit;
      unit.bytes = bytes;
      unit.codingType = static_cast<std::uint8_t>(b ? 3 : intra ? 1 : 2);
      unit.key = intra;
      unit.pts = picture.pts;
      unit.dts = dts;
      // Compares addresses, so the loop variable has to stay a reference; a copy would never match
      // and no picture would get restartShownPts.
      if (&picture == &pictures.front())
        unit.restartShownPts = picture.pts;
      filter.WritePicture(unit);
    }
    // Hands over the frames not yet reached by the last decoding time, which with a negative lead
    // is a long tail.
    while (a < audio.size())
      FeedAudio(filter, a++);
    filter.End();
  }

  void FeedAudio(CutFilter& filter, std::size_t index) const {
    Bytes frame = test::Mp2Frame(0x33);
    frame[4] = static_cast<std::uint8_t>(index >> 8);
    frame[5] = static_cast<std::uint8_t>(index & 0xFF);
    filter.WriteAudioFrame({frame, audio[index], std::llround(kAudioTicks)});
  }

  std::vector<SourcePicture> pictures;
  std::vector<std::int64_t> audio;
};

std::vector<TimeRange> Seconds(const std::vector<std::pair<double, double>>& parts) {
  std::vector<TimeRange> ranges;
  ranges.reserve(parts.size());
  for (const auto& [start, end] : parts)
    ranges.push_back({std::llround(start * kTicksPerSecond), std::llround(end * kTicksPerSecond)});
  return ranges;
}

// Ten parts of one or two groups each (a group is 0.48 s), with the audio
// carried ahead of the video, in step with it, and behind it.
class TenParts : public testing::TestWithParam<std::int64_t> {};

TEST_P(TenParts, KeepWholeGroupsOnOneTimeLineWithAudioInStepAtEveryJoin) {
  const Recording recording(42);
  // A group belongs to a part when its I-picture does. From 1.4 to 2.4 s that means groups 3 and
  // 4, at 1.44 and 1.92 s; group 5 starts at exactly 2.4 s and is out, as a part's end is
  // exclusive.
  const std::vector<TimeRange> parts = Seconds({{0, 0.5},
                                                {1.4, 2.4},
                                                {3.0, 3.4},
                                                {4.3, 5.0},
                                                {6.0, 6.5},
                                                {7.2, 7.7},
                                                {8.6, 9.1},
                                                {10.0, 11.0},
                                                {12.0, 12.9},
                                                {15.0, 16.0}});
  const CutList cuts = KeepingParts(parts);
  Recorder out;
  CutFilter filter(cuts, out);
  recording.Feed(filter, GetParam());
  ASSERT_TRUE(out.begun && out.ended);

  // The groups whose I-picture lies in a part, without the B-pictures shown
  // before the I-picture of a group that follows a join.
  std::vector<std::pair<int, int>> expected;
  std::map<int, int> partOfGroup;
  int partCount = 0;
  bool keptBefore = false;
  for (const SourcePicture& picture : recording.pictures) {
    // Cut lists count from the first picture shown, so kStart is taken off again before Keeps is
    // asked.
    const std::int64_t groupStart = kStart + kFrame * picture.group * kGroupLength;
    const bool kept = cuts.Keeps(groupStart - kStart);
    if (picture.reference == 2) {
      // A new part begins where a kept group follows one that was dropped. The I-picture comes
      // first in its group, so partOfGroup is filled before the group's other pictures look
      // themselves up.
      if (kept && !keptBefore)
        ++partCount;
      keptBefore = kept;
      if (kept)
        partOfGroup[picture.group] = partCount - 1;
    }
    const bool leading = picture.reference < 2;
    // The leading B-pictures need the last anchor of the group before. When that group was cut
    // they cannot be decoded, so they are not expected in the output.
    const bool afterJoin =
        partOfGroup.count(picture.group) && (picture.group == 0 || !partOfGroup.count(picture.group - 1));
    if (kept && !(leading && afterJoin))
      expected.emplace_back(picture.group, picture.reference);
  }
  ASSERT_EQ(partCount, 10);
  std::vector<std::pair<int, int>> kept;
  for (const Bytes& bytes : out.bytes)
    kept.push_back(IdentityOf(bytes));
  ASSERT_EQ(kept, expected);

  // One shift per part; each part shown from where the one before ends.
  const CutSummary& summary = filter.Summary();
  ASSERT_EQ(summary.parts.size(), 10U);
  std::vector<std::int64_t> shifts(10);
  // The inverted span marks a part with no picture seen yet. Its first picture sets the shift that
  // all later ones in the part must share.
  std::vector<std::pair<std::int64_t, std::int64_t>> shown(10, {INT64_MAX, INT64_MIN});
  std::int64_t lastDts = INT64_MIN;
  for (std::size_t i = 0; i < out.pictures.size(); ++i) {
    const auto [group, reference] = kept[i];
    const int part = partOfGroup.at(group);
    const std::int64_t source = kStart + (group * kGroupLength + reference - 2) * kFrame;
    const std::int64_t shift = out.pictures[i].pts - source;
    if (shown[static_cast<std::size_t>(part)].first == INT64_MAX)
      shifts[static_cast<std::size_t>(part)] = shift;
    EXPECT_EQ(shift, shifts[static_cast<std::size_t>(part)]) << "picture " << i;
    auto& span = shown[static_cast<std::size_t>(part)];
    span = {std::min(span.first, out.pictures[i].pts), std::max(span.second, out.pictures[i].pts + kFrame)};
    EXPECT_GT(out.pictures[i].dts, lastDts);
    EXPECT_LE(out.pictures[i].dts, out.pictures[i].pts);
    lastDts = out.pictures[i].dts;
  }
  EXPECT_EQ(shown[0].first, kStart) << "the output shown from where the whole recording's is";
  std::int64_t total = 0;
  for (std::size_t p = 0; p < 10; ++p) {
    if (p > 0) {
      EXPECT_EQ(shown[p].first, shown[p - 1].second) << "part " << p;
    }
    EXPECT_EQ(summary.parts[p].outputStart, shown[p].first);
    EXPECT_EQ(summary.parts[p].sourceEnd - summary.parts[p].sourceStart, shown[p].second - shown[p].first);
    total += shown[p].second - shown[p].first;
  }
  EXPECT_EQ(shown[9].second - shown[0].first, total);

  // Audio: one frame after the other, each within half a frame of where its
  // part's pictures put it, at the tenth join as at the first.
  const auto halfFrame = static_cast<std::int64_t>(kAudioTicks / 2) + 1;
  ASSERT_FALSE(out.audio.empty());
  EXPECT_LE(std::llabs(out.audio.front().pts - shown[0].first), 2 * halfFrame);
  for (std::size_t i = 0; i < out.audio.size(); ++i) {
    const Recorder::Frame& frame = out.audio[i];
    if (i > 0) {
      // One tick is allowed because the stated duration is 2351 while source times advance by
      // 2351.02 on average.
      EXPECT_LE(std::llabs(frame.pts - out.audio[i - 1].pts - out.audio[i - 1].duration), 1) << "frame " << i;
    }
    // A frame that straddles a join counts for the part holding its middle.
    const std::int64_t middle = frame.pts + frame.duration / 2;
    std::size_t part = 0;
    while (part + 1 < 10 && middle >= shown[part].second)
      ++part;
    // What is left after the source time and the part's picture shift are taken off is the audio's
    // own drift against the pictures. Measured per part, it would show an error that adds up from
    // join to join.
    const std::int64_t offset = frame.pts - recording.audio[static_cast<std::size_t>(frame.index)] - shifts[part];
    EXPECT_LE(std::llabs(offset), halfFrame) << "frame " << i << " in part " << part;
  }
  EXPECT_LE(std::llabs(out.audio.back().pts + out.audio.back().duration - shown[9].second), halfFrame);
}

INSTANTIATE_TEST_SUITE_P(AudioAheadInStepBehind, TenParts, testing::Values(90000, 0, -45000));

TEST(CutJoin, MarksTheGroupAfterAJoinClosedAndGivesItASequenceHeader) {
  // Groups 0 to 2, 5 and 6, and 9 and 10 are kept. The source has sequence headers only at groups
  // 0, 3, 6 and 9, so group 5 can have one only if the filter supplies it.
  const Recording recording(12);
  Recorder out;
  CutFilter filter(KeepingParts(Seconds({{0, 1}, {2.4, 3.0}, {4.3, 5.0}})), out);
  recording.Feed(filter, 0, false);
  int joins = 0;
  for (std::size_t i = 0; i < out.bytes.size(); ++i) {
    const auto layout = LayoutOf(out.bytes[i]);
    ASSERT_TRUE(layout);
    if (!layout->groupOfPictures || IdentityOf(out.bytes[i]).first == 0)
      continue;
    // The group header's four start code bytes are followed by a 25-bit time code, which puts
    // closed_gop at 0x40 and broken_link at 0x20 of byte 7.
    const std::uint8_t flags = out.bytes[i][*layout->groupOfPictures + 7];
    const bool join = i > 0 && IdentityOf(out.bytes[i - 1]).first != IdentityOf(out.bytes[i]).first - 1;
    if (join) {
      ++joins;
      EXPECT_TRUE(layout->sequenceHeader) << "picture " << i;
      EXPECT_EQ(flags & 0x60, 0x40) << "closed_gop set, broken_link clear";
    } else {
      EXPECT_EQ(flags & 0x60, 0x00) << "groups within a part are left as they came";
    }
  }
  EXPECT_EQ(joins, 2);
}

TEST(CutSummary, NamesAPartBeyondTheRecording) {
  const Recording recording(5); // 2.4 s
  Recorder out;
  CutFilter filter(KeepingParts(Seconds({{1, 2}, {3, 4}})), out);
  recording.Feed(filter, 0);
  EXPECT_EQ(filter.Summary().firstShownPts, kStart) << "a part from 1.44 s shown from the output's start";
  EXPECT_EQ(filter.Summary().parts.at(0).outputStart, kStart);
  ASSERT_TRUE(filter.Summary().outside);
  EXPECT_EQ(*filter.Summary().outside, Seconds({{3, 4}})[0]);
  // The 60 places less the two missing leading B-pictures make 58 frames, or 2.32 s.
  EXPECT_EQ(filter.Summary().recordingLength, kFrame * (5 * kGroupLength - 2));

  Recorder within;
  // The second part runs to 30 s but starts at 2.2 s, inside the 2.32 s recorded, so it is not
  // reported as outside.
  CutFilter inside(RemovingParts(Seconds({{1, 2}, {2.2, 30}})), within);
  recording.Feed(inside, 0);
  EXPECT_FALSE(inside.Summary().outside);
}

} // namespace
} // namespace korvane::cutting
