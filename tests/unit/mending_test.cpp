// The audio gap filler and the clock-jump rule, as tables of time stamps; the tally of mends.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/audio_header.h"
#include "mending/clock_jump_rule.h"
#include "mending/mend_tally.h"
#include "streams/audio_gap_filler.h"

namespace korvane::mending {
namespace {

constexpr std::int64_t kSecond = 90000;
constexpr std::int64_t kFrame = 2160; // 1152 samples at 48 kHz

// Layer II, 192 kbit/s, 48 kHz, stereo: 576 bytes a frame.
const std::vector<std::uint8_t> kFrameBytes = [] {
  // A Layer II frame holds 144 * 192000 / 48000 = 576 bytes. The Recorder checks this size and the
  // sample rate on each frame it takes, silent ones included.
  std::vector<std::uint8_t> bytes(576, 0);
  bytes[0] = 0xFF;
  bytes[1] = 0xFD;
  bytes[2] = 0xA4;
  bytes[3] = 0x04;
  return bytes;
}();

// Takes both the frames handed on and the reports of mends, which is why the test passes the same
// object to the filler twice.
class Recorder final : public streams::AudioFrameQueue, public MendListener {
public:
  void TakeAudioFrame(const streams::AudioFrame& frame, const codec::AudioFrameHeader& header) override {
    // A frame counts as silent when its bytes do not lie in kFrameBytes. That holds as long as the
    // filler hands source frames on by reference; if it copied them, each would be taken for a
    // silent one.
    frames.push_back({frame.pts, frame.bytes.data() != kFrameBytes.data()});
    EXPECT_EQ(header.sampleRate, 48000u);
    EXPECT_EQ(frame.bytes.size(), 576u);
  }
  void Mended(const Mend& mend) override { mends.push_back(mend); }

  struct Out {
    std::int64_t pts;
    bool silent;
  };
  std::vector<Out> frames;
  std::vector<Mend> mends;
};

struct GapCase {
  const char* name;
  std::vector<std::int64_t> in;  // source times of the frames
  std::vector<std::int64_t> out; // times handed on
  std::size_t silent;            // of them silent
  std::vector<Mend::Kind> mends;
};

TEST(AudioGapFiller, FillsGapsLeavesOutOverlapsAndKeepsSourceTimes) {
  const std::int64_t t = 9000;
  // Output times run in steps of kFrame from the first stamp, so a third stamp 3 ticks late still
  // comes out at t + 2 * kFrame. After that frame the next is due at t + 3 * kFrame, so repeats
  // stamped one and two frames after t are dropped, each with a mend of its own. Beyond a minute
  // nothing is filled, no mend is reported and the later frame keeps its stamp.
  const std::vector<GapCase> cases = {
      {"in step, a stamp a few ticks off is placed in step",
       {t, t + kFrame, t + 2 * kFrame + 3},
       {t, t + kFrame, t + 2 * kFrame},
       0,
       {}},
      {"three frames lost: three silent frames",
       {t, t + kFrame, t + 5 * kFrame},
       {t, t + kFrame, t + 2 * kFrame, t + 3 * kFrame, t + 4 * kFrame, t + 5 * kFrame},
       3,
       {Mend::Kind::AudioFilled}},
      {"a gap of 2.4 frames: two silent frames, the frame after within half a frame",
       {t, t + kFrame * 2 + kFrame * 12 / 10},
       {t, t + kFrame, t + 2 * kFrame, t + 3 * kFrame},
       2,
       {Mend::Kind::AudioFilled}},
      {"a step back: the overlapping frames go",
       {t, t + kFrame, t + 2 * kFrame, t + kFrame, t + 2 * kFrame, t + 3 * kFrame},
       {t, t + kFrame, t + 2 * kFrame, t + 3 * kFrame},
       0,
       {Mend::Kind::AudioLeftOut, Mend::Kind::AudioLeftOut}},
      {"a gap beyond a minute stays a gap", {t, t + 61 * kSecond}, {t, t + 61 * kSecond}, 0, {}},
  };
  for (const GapCase& c : cases) {
    Recorder recorder;
    streams::AudioGapFiller filler(recorder, recorder);
    const codec::AudioFrameHeader header = *codec::ParseAudioFrameHeader(kFrameBytes.data(), kFrameBytes.size());
    for (const std::int64_t pts : c.in)
      filler.TakeAudioFrame({kFrameBytes, pts, kFrame}, header);
    std::vector<std::int64_t> out;
    std::size_t silent = 0;
    for (const auto& frame : recorder.frames) {
      out.push_back(frame.pts);
      silent += frame.silent ? 1 : 0;
    }
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(silent, c.silent) << c.name;
    std::vector<Mend::Kind> kinds;
    for (const Mend& mend : recorder.mends)
      kinds.push_back(mend.kind);
    EXPECT_EQ(kinds, c.mends) << c.name;
  }
}

class MendLog final : public MendListener {
public:
  void Mended(const Mend& mend) override { mends.push_back(mend); }
  std::vector<Mend> mends;
};

// One call of the rule with the answer it must give. The stamp is on the source's clock, while
// expected and out are on the mended one. With loss set, data went missing before the stamp, so a
// step forward may be a real gap instead of a jump.
struct StampIn {
  MendStream stream;
  std::int64_t stamp;
  std::int64_t expected;
  bool loss;
  std::int64_t out;
};

struct ClockCase {
  const char* name;
  std::vector<StampIn> stamps;
  std::vector<Mend::Kind> mends;
};

TEST(ClockJumpRule, ClosesJumpsAndKeepsGaps) {
  constexpr auto A = MendStream::Audio;
  constexpr auto V = MendStream::Video;
  constexpr std::int64_t h = 3600 * kSecond;
  constexpr std::int64_t turn = std::int64_t{1} << 32; // video stamps carry 32 bits
  // The rule shifts a stamp by the jump and does not replace it with the expected time: video
  // stamped h + 12 s with 12 s + 7 ticks expected comes out at 12 s. The second stream to take the
  // same step adds no mend, but audio jumping an hour and video ten seconds makes two. In the last
  // case both streams move by 3 h - 50 s; the video stamp that is 2^32 lower gives 51 s once that
  // turn is added back.
  const std::vector<ClockCase> cases = {
      {"steps within the tolerance pass", {{A, 100, 90, false, 100}, {V, 5000, 4000, false, 5000}}, {}},
      {"an hour forward, counters continuous: both streams close it alike",
       {{A, 10 * kSecond, 10 * kSecond, false, 10 * kSecond},
        {A, h + 11 * kSecond, 11 * kSecond, false, 11 * kSecond},
        {V, 10 * kSecond + 500, 10 * kSecond + 500, false, 10 * kSecond + 500},
        {V, h + 12 * kSecond, 12 * kSecond + 7, false, 12 * kSecond},
        {A, h + 13 * kSecond, 13 * kSecond, false, 13 * kSecond}},
       {Mend::Kind::ClockJump}},
      {"ten seconds back, seen in the audio first",
       {{V, 30 * kSecond, 30 * kSecond, false, 30 * kSecond},
        {A, 29 * kSecond, 29 * kSecond, false, 29 * kSecond},
        {A, 20 * kSecond, 30 * kSecond, false, 30 * kSecond}},
       {Mend::Kind::ClockJump}},
      {"a second lost with the data stays a gap, and so do 5 s",
       {{A, 11 * kSecond, 10 * kSecond, true, 11 * kSecond}, {V, 20 * kSecond, 15 * kSecond, true, 20 * kSecond}},
       {}},
      {"a step back after lost data: a new clock",
       {{V, 5 * kSecond, 50 * kSecond, true, 50 * kSecond}, {A, 6 * kSecond, 51 * kSecond, true, 51 * kSecond}},
       {Mend::Kind::NewClock}},
      {"two hours forward after lost data: a new clock",
       {{A, 2 * h, 50 * kSecond, true, 50 * kSecond}},
       {Mend::Kind::NewClock}},
      {"a step that is no jump's half is a jump of its own",
       {{A, h, 0, false, 0}, {V, 10 * kSecond, 0, false, 0}},
       {Mend::Kind::ClockJump, Mend::Kind::ClockJump}},
      // A new clock: the video's first stamp after it took bit 32 from the old
      // audio clock, its next from the new one; a turn of 2^32 is no jump.
      {"video stamps a turn of 2^32 apart around a new clock",
       {{A, 3 * h, 50 * kSecond, true, 50 * kSecond},
        {V, 3 * h + kSecond - turn, 51 * kSecond, true, 51 * kSecond},
        {V, 3 * h + 2 * kSecond, 52 * kSecond, false, 52 * kSecond}},
       {Mend::Kind::NewClock}},
  };
  for (const ClockCase& c : cases) {
    MendLog log;
    ClockJumpRule rule(log);
    // One rule takes the stamps of a case in table order, because the shift found at one stamp
    // decides the answers to later ones, in the other stream too.
    for (std::size_t i = 0; i < c.stamps.size(); ++i) {
      const StampIn& in = c.stamps[i];
      EXPECT_EQ(rule.Stamp(in.stream, in.stamp, in.expected, in.loss), in.out) << c.name << ", stamp " << i;
    }
    std::vector<Mend::Kind> kinds;
    for (const Mend& mend : log.mends)
      kinds.push_back(mend.kind);
    EXPECT_EQ(kinds, c.mends) << c.name;
  }
}

} // namespace
} // namespace korvane::mending

namespace korvane::mending {
namespace {

// The tally keeps the first kMaxKept records; its sums and the count of each
// kind go on past them, so that "(and N more)" counts every mend, and mends
// that go on one before them are one record whether it was kept or not.
TEST(MendTally, CountsEveryMendPastTheRecordsKept) {
  MendTally tally;
  const std::size_t lost = MendTally::kMaxKept + 5;
  // Five more than are kept. Each round is a mend of its own with two lost packets, so the count
  // must reach kMaxKept + 5 and the packet sum twice that.
  for (std::size_t i = 0; i < lost; ++i)
    tally.Mended({Mend::Kind::PacketsLost, MendStream::Video, 1000 * i, 0, 2, 0});
  // Overlapping audio past the cut: three frames one after the other are one record.
  for (std::int64_t frame = 0; frame < 3; ++frame)
    tally.Mended({Mend::Kind::AudioLeftOut, MendStream::Audio, 0, 90000 + frame * 2160, 2160, 1});
  tally.Mended({Mend::Kind::ClockJump, MendStream::Both, 0, 180000, std::int64_t{90000} * 3600, 0});

  EXPECT_EQ(tally.Records().size(), MendTally::kMaxKept);
  EXPECT_TRUE(tally.RecordsCut());
  EXPECT_EQ(tally.Count(Mend::Kind::PacketsLost), lost);
  // The frames stand at 90000, 92160 and 94320 and last 2160 each, so each begins where the one
  // before it ends: three calls make one mend, while the sum still counts three frames.
  EXPECT_EQ(tally.Count(Mend::Kind::AudioLeftOut), 1u);
  EXPECT_EQ(tally.Count(Mend::Kind::ClockJump), 1u);
  // The joined audio frames and the clock jump add one mend each.
  EXPECT_EQ(tally.Count(), lost + 2);
  EXPECT_EQ(tally.Of(MendStream::Video).packetsLost, 2 * lost);
  EXPECT_EQ(tally.Of(MendStream::Audio).framesLeftOut, 3u);
  EXPECT_EQ(tally.Of(MendStream::Both).clockJumps, 1u);
  EXPECT_EQ(tally.Records().back().kind, Mend::Kind::PacketsLost) << "nothing past the cut changes the records kept";
}

} // namespace
} // namespace korvane::mending
