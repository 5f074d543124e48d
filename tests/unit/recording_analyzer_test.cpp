/*
 * Feeds hand-built PVA packets to a RecordingAnalyzer and checks the report on formats, counts,
 * damage, times and gaps. Nearly all of it goes through Analyze, which passes the packets in file
 * order with their byte offsets, then tells how the input ended, and only then takes the report.
 * Small builders make audio starts, audio continuations and stamped video, so a test can place
 * each time stamp exactly. Times are in ticks of 90 kHz, so one Layer II frame lasts 2160 and one
 * picture at 25 per second lasts 3600.
 */
#include <gtest/gtest.h>

#include <vector>

#include "report/recording_analyzer.h"
#include "support/pva_builder.h"

namespace korvane::report {
namespace {

using test::Bytes;
using test::Concat;

// A video stamp has 32 bits and wraps at the first value; an audio PTS has 33 bits and wraps at
// the second, where the whole clock starts again.
constexpr std::int64_t k2Pow32 = std::int64_t{1} << 32;
constexpr std::int64_t k2Pow33 = std::int64_t{1} << 33;

// Flag 0x10 says that a PES packet starts in this payload; without it the payload continues the
// one before.
Bytes AudioStart(const Bytes& pes) { return test::PvaPacket(2, 0x10, pes); }
Bytes AudioMore(const Bytes& bytes) { return test::PvaPacket(2, 0x00, bytes); }
// The cast keeps the low 32 bits, as the packet field does: 2^32 + 500 is stored as 500, and -2000
// as 2^32 - 2000.
Bytes VideoStamp(std::int64_t pts, const Bytes& data = {}) {
  return test::VideoPacketWithPts(static_cast<std::uint32_t>(pts), 0, data);
}

// One Layer II frame (192 kbit/s, 48 kHz: 576 bytes, 2160 ticks).
Bytes Mp2Frame() {
  // The size is 144 * 192000 / 48000 = 576, and 1152 samples at 48 kHz last 24 ms, or 2160 ticks.
  // The filler holds no 0xFF, so it cannot pass for another frame header.
  Bytes frame(576, 0x5A);
  const std::uint8_t header[] = {0xFF, 0xFD, 0xA4, 0x04};
  std::copy(std::begin(header), std::end(header), frame.begin());
  return frame;
}

// The sequence header and extension of 720x576 video at 25 frames per second.
const Bytes kSequenceStart = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0xFF, 0xFF, 0xE2,
                              0x80, 0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};

RecordingReport Analyze(const std::vector<Bytes>& packets, InputEnd end = {},
                        VideoScan videoScan = VideoScan::FormatAndPictures) {
  RecordingAnalyzer analyzer(videoScan);
  std::uint64_t offset = 0;
  for (const Bytes& packet : packets) {
    analyzer.Packet(packet.data(), packet.size(), offset);
    offset += packet.size();
  }
  // An ordinary end lies behind the last packet, so its offset is worked out here. For a format
  // error the caller's offset stands, since the test checks that very number.
  if (end.reason == InputEnd::Reason::EndOfInput)
    end.offset = offset;
  analyzer.InputEnded(end);
  return analyzer.Report();
}

// incomplete is the number of PES packets that stayed short of their stated length; surplus is the
// number of bytes beyond what a PES packet could take.
struct AudioDamageCase {
  const char* name;
  std::vector<Bytes> packets;
  std::uint64_t incomplete;
  std::uint64_t surplus;
};

class AudioDamageTest : public ::testing::TestWithParam<AudioDamageCase> {};

TEST_P(AudioDamageTest, CountsWhatTheConversionMends) {
  const AudioDamageCase& c = GetParam();
  const RecordingReport report = Analyze(c.packets);
  EXPECT_EQ(report.damage.incompleteAudioPes, c.incomplete);
  EXPECT_EQ(report.damage.surplusAudioBytes, c.surplus);
}

const Bytes kPes = test::AudioPes(900000, test::Pattern(1000, 1)); // 1014 bytes
// This one starts 2160 ticks after kPes and has 214 bytes, 14 of them header. As the next start it
// settles whether the PES packet before it was complete.
const Bytes kNext = test::AudioPes(902160, test::Pattern(200, 3));

// The cases turn on how many bytes of kPes have arrived when something else comes. In
// WholeInPieces 100 + 900 + 14 make up the 1014, so nothing is counted. In PieceMissing only 114
// are there when kNext starts, which gives one incomplete packet. In PieceTooLong the last piece
// brings 64 bytes where 14 are wanted, which leaves 50 surplus. In NotAudioPesHeaders the 500
// pending bytes must outlast three false starts, so that the 514 that follow still complete the
// packet. EndsShort has no later start, so the end of the input must settle the count.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioDamageTest,
    ::testing::Values(
        AudioDamageCase{"WholeInPieces",
                        {AudioStart(test::Slice(kPes, 0, 100)), VideoStamp(900000),
                         AudioMore(test::Slice(kPes, 100, 900)), AudioMore(test::Slice(kPes, 1000, 14)),
                         AudioStart(kNext)},
                        0,
                        0},
        // A recording begins inside a PES packet: its tail, and a PES packet
        // without a PTS before the first with one, are nothing to mend.
        AudioDamageCase{"RecordingBeginsMidStream",
                        {AudioMore(test::Pattern(300)), AudioStart(test::AudioPesWithoutPts(test::Pattern(100))),
                         AudioMore(test::Pattern(900)), AudioStart(kPes), AudioStart(kNext)},
                        0,
                        0},
        AudioDamageCase{
            "PieceMissing",
            {AudioStart(test::Slice(kPes, 0, 100)), AudioMore(test::Slice(kPes, 1000, 14)), AudioStart(kNext)},
            1,
            0},
        AudioDamageCase{"PesWithoutPtsWhileOneIsShort",
                        {AudioStart(test::Slice(kPes, 0, 500)),
                         AudioStart(test::AudioPesWithoutPts(test::Pattern(100))), AudioStart(kNext)},
                        1,
                        0},
        AudioDamageCase{"EndsShort", {AudioStart(kPes), AudioStart(test::Slice(kNext, 0, 100))}, 1, 0},
        AudioDamageCase{"PieceTooLong",
                        {AudioStart(test::Slice(kPes, 0, 1000)),
                         AudioMore(Concat({test::Slice(kPes, 1000, 14), Bytes(50, 7)})), AudioStart(kNext)},
                        0,
                        50},
        AudioDamageCase{"StartRunsPastItsLength", {AudioStart(Concat({kPes, Bytes(30, 7)})), AudioStart(kNext)}, 0, 30},
        AudioDamageCase{"ContinuationWithNothingPending",
                        {AudioStart(kPes), AudioMore(test::Pattern(100)), AudioStart(kNext)},
                        0,
                        100},
        AudioDamageCase{"ShortAndThenTooLong",
                        {AudioStart(test::Slice(kPes, 0, 100)), AudioStart(kNext), AudioMore(test::Pattern(9))},
                        1,
                        9},
        // Flagged starts that are no MPEG audio PES header are passed over
        // whole: private_stream_1, a PTS cut short, no start code.
        AudioDamageCase{"NotAudioPesHeaders",
                        {AudioStart(test::Slice(kPes, 0, 500)), AudioStart(test::AudioPes(5, test::Pattern(50), 0xBD)),
                         AudioStart(test::Slice(kNext, 0, 13)), AudioStart(test::Pattern(40, 9)),
                         AudioMore(test::Slice(kPes, 500, 514)), AudioStart(kNext)},
                        0,
                        0},
        AudioDamageCase{
            "EmptyPayloads", {AudioStart(kPes), AudioMore({}), test::PvaPacket(2, 0x10, {}), AudioStart(kNext)}, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(RecordingAnalyzer, ReadsFormatsAndCountsPacketsFramesAndPictures) {
  // The start code 00 00 01 00 is what makes this a picture. The 0x22 filler used below contains
  // no start code, so it adds none to the count.
  const Bytes picture = {0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  const RecordingReport report =
      Analyze({AudioStart(test::AudioPes(9000, Concat({Mp2Frame(), Mp2Frame()}))), VideoStamp(12600, kSequenceStart),
               test::VideoPacket(Concat({picture, Bytes(100, 0x22), picture})), test::PvaPacket(3, 0, Bytes(10)),
               AudioStart(test::AudioPes(13320, Mp2Frame()))});
  EXPECT_EQ(report.video.packets, 2u);
  EXPECT_EQ(report.audio.packets, 2u);
  // Stream id 3 is neither video nor audio; such a packet is counted apart and is no damage.
  EXPECT_EQ(report.otherPackets, 1u);
  ASSERT_TRUE(report.video.format);
  EXPECT_EQ(report.video.format->width, 720u);
  EXPECT_EQ(report.video.pictures, 2u);
  ASSERT_TRUE(report.audio.format);
  EXPECT_EQ(report.audio.format->sampleRate, 48000u);
  // Two frames come in the first PES packet and one in the second. The first two end at 9000 + 2 *
  // 2160 = 13320, just where the second PES packet begins.
  EXPECT_EQ(report.audio.frames, 3u);
  EXPECT_FALSE(report.damage.Any());
}

TEST(RecordingAnalyzer, ReadingVideoOnlyToItsFormatChangesNothingButThePictureCount) {
  const Bytes picture = {0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  // The sequence_extension comes in a packet of its own.
  const std::vector<Bytes> packets = {VideoStamp(12600, test::Slice(kSequenceStart, 0, 12)),
                                      test::VideoPacket(Concat({test::Slice(kSequenceStart, 12, 10), picture})),
                                      test::VideoPacket(Concat({picture, Bytes(100, 0x22)})),
                                      AudioStart(test::AudioPes(9000, Concat({Mp2Frame(), Mp2Frame()}))),
                                      VideoStamp(16200, picture),
                                      AudioStart(test::Slice(test::AudioPes(13320, Mp2Frame()), 0, 100)),
                                      AudioStart(test::AudioPes(15480, Mp2Frame()))};
  const RecordingReport whole = Analyze(packets);
  const RecordingReport formatOnly = Analyze(packets, {}, VideoScan::FormatOnly);
  ASSERT_TRUE(whole.video.format && formatOnly.video.format);
  EXPECT_TRUE(formatOnly.video.format->mpeg2) << "the sequence_extension was still read";
  EXPECT_EQ(formatOnly.video.format->frameRate.numerator, whole.video.format->frameRate.numerator);
  EXPECT_EQ(formatOnly.video.format->width, whole.video.format->width);
  // The stamp 16200 comes after the format is complete, and the duration rests on it: 16200 + 3600
  // - 9000 = 10800. Equal durations therefore show that stamps are still read once the scan of the
  // video data has stopped.
  EXPECT_EQ(formatOnly.duration, whole.duration);
  // Only 100 bytes of the PES packet at 13320 arrive before the next start, and the audio checks
  // must notice this in either mode.
  EXPECT_EQ(formatOnly.damage.incompleteAudioPes, 1u);
  EXPECT_EQ(whole.video.pictures, 3u);
  EXPECT_EQ(formatOnly.video.pictures, 0u);
}

// Audio PES packets of one frame each from firstPts on, and video with a time
// stamp per picture from firstPts + videoLead on.
std::vector<Bytes> EvenRecording(std::int64_t firstPts, std::int64_t videoLead, int audioPackets, int pictures) {
  std::vector<Bytes> packets;
  // The larger count drives the loop, so the longer stream goes on alone after the shorter has
  // ended.
  for (int i = 0; i < std::max(audioPackets, pictures); ++i) {
    if (i < audioPackets)
      packets.push_back(AudioStart(test::AudioPes(firstPts + std::int64_t{i} * 2160, Mp2Frame())));
    // Only the first picture carries the sequence header. It is needed because the frame rate in
    // it gives the length of the last picture.
    if (i < pictures)
      packets.push_back(VideoStamp(firstPts + videoLead + std::int64_t{i} * 3600, i == 0 ? kSequenceStart : Bytes{}));
  }
  return packets;
}

TEST(RecordingAnalyzer, MeasuresDurationToTheEndOfTheLastFrameAndPicture) {
  // Audio ends at 9 * 2160 + 2160 = 21600 ticks, video at 900 + 4 * 3600 + 3600 = 18900.
  const RecordingReport audioLonger = Analyze(EvenRecording(1000000, 900, 10, 5));
  EXPECT_EQ(audioLonger.duration, 21600);
  // The offset is the video start less the audio start, so it is positive when video begins later.
  EXPECT_EQ(audioLonger.avOffset, 900);
  EXPECT_EQ(audioLonger.audio.startPts, 1000000);
  EXPECT_EQ(audioLonger.video.startPts, 1000900);
  const RecordingReport videoLonger = Analyze(EvenRecording(1000000, -1800, 3, 8));
  // Here video both starts first and ends last, so its eight pictures alone span the duration; the
  // audio ends at 3 * 2160 = 6480 ticks after its own start.
  EXPECT_EQ(videoLonger.duration, 7 * 3600 + 3600);
  EXPECT_EQ(videoLonger.avOffset, -1800);
  EXPECT_EQ(videoLonger.clockWraps, 0u);
  EXPECT_TRUE(videoLonger.gaps.empty());
}

TEST(RecordingAnalyzer, EndsVideoAtItsLatestPictureNotItsLastInFileOrder) {
  // A P-picture is sent before the B-pictures shown ahead of it.
  std::vector<Bytes> packets = {AudioStart(test::AudioPes(100000, Mp2Frame())), VideoStamp(100000, kSequenceStart),
                                VideoStamp(100000 + 3 * 3600), VideoStamp(100000 + 3600),
                                VideoStamp(100000 + 2 * 3600)};
  // The last stamp in the file is 100000 + 2 * 3600 and would give only 3 * 3600. The picture at
  // 100000 + 3 * 3600 is shown last, and its own length adds the fourth 3600.
  EXPECT_EQ(Analyze(packets).duration, 4 * 3600);
}

TEST(RecordingAnalyzer, ContinuesTheClockAcross2Pow33) {
  // Five audio frames lie before 2^33 and the sixth starts right on it, as does the fourth
  // picture, since 3 * 3600 = 5 * 2160. Both streams cross the limit, yet it must count as one
  // wrap. Both also end together, as 6 * 3600 = 10 * 2160.
  const RecordingReport report = Analyze(EvenRecording(k2Pow33 - std::int64_t{5} * 2160, 0, 10, 6));
  EXPECT_EQ(report.clockWraps, 1u);
  EXPECT_EQ(report.duration, 10 * 2160);
  EXPECT_TRUE(report.gaps.empty());
  EXPECT_EQ(report.avOffset, 0);
}

// The wrap lies between the streams' first stamps: the earliest time, the
// video's, is below 2^33 and the rest above it; the clock passes 2^33 once.
TEST(RecordingAnalyzer, CountsAWrapBetweenTheFirstVideoStampAndTheFirstAudioPts) {
  const RecordingReport report = Analyze(EvenRecording(1000, -3000, 10, 6));
  // The first video time is 1000 - 3000 = -2000, which on a 33-bit clock is 2^33 - 2000. The start
  // is reported in that form, while the offset below is taken on the continued clock and stays at
  // -3000.
  EXPECT_EQ(report.video.startPts, k2Pow33 - 2000);
  EXPECT_EQ(report.audio.startPts, 1000);
  EXPECT_EQ(report.avOffset, -3000);
  EXPECT_EQ(report.clockWraps, 1u);
}

TEST(RecordingAnalyzer, TakesBit32OfVideoFromTheAudioClock) {
  // Video stamps carry 32 bits: past 2^32 the field has wrapped, and stamps
  // before the first audio PTS learn their bit 32 when it arrives.
  std::vector<Bytes> packets = {VideoStamp(k2Pow32 + 500, kSequenceStart), VideoStamp(k2Pow32 + 4100)};
  for (const Bytes& packet : EvenRecording(k2Pow32 - 2160, 3600, 6, 3))
    packets.push_back(packet);
  const RecordingReport report = Analyze(packets);
  // The packet holds just 500. With bit 32 clear that would lie almost 2^32 ticks before the first
  // audio PTS, 2^32 - 2160; with the bit set it lies 2660 after it, which is the offset expected
  // below.
  EXPECT_EQ(report.video.startPts, k2Pow32 + 500);
  EXPECT_EQ(report.avOffset, 2160 + 500);
  // Passing 2^32 only overflows the video field; the clock itself wraps at 2^33.
  EXPECT_EQ(report.clockWraps, 0u);
  EXPECT_TRUE(report.gaps.empty()) << report.gaps.front().jump;
}

TEST(RecordingAnalyzer, ListsJumpsOfMoreThanASecondEitherWay) {
  // B-pictures carry earlier time stamps than the picture before them: no jump.
  std::vector<Bytes> packets = {AudioStart(test::AudioPes(100000, Mp2Frame())), VideoStamp(110000, kSequenceStart),
                                VideoStamp(110000 - 2 * 3600), VideoStamp(110000 - 3600),
                                AudioStart(test::AudioPes(102160, Mp2Frame()))};
  const std::size_t forwardAt = packets.size();
  // One second is 90000 ticks, so this is the smallest step that counts as a jump. It is measured
  // from the PTS before it, not from the end of that frame.
  packets.push_back(AudioStart(test::AudioPes(102160 + 90001, Mp2Frame())));
  const std::size_t backAt = packets.size();
  // The step back is taken from the stamp just before it in the file, 110000 - 3600, and not from
  // the highest one so far, which would make it -183600.
  packets.push_back(VideoStamp(110000 - 3600 - 180000));
  const RecordingReport report = Analyze(packets);

  // The offsets are summed up just as Analyze does it, so that a gap can be matched to the packet
  // that caused it.
  std::uint64_t offset = 0;
  std::vector<std::uint64_t> offsets;
  for (const Bytes& packet : packets) {
    offsets.push_back(offset);
    offset += packet.size();
  }
  ASSERT_EQ(report.gaps.size(), 2u);
  EXPECT_EQ(report.gapCount, 2u);
  EXPECT_EQ(report.gaps[0].stream, StreamKind::Audio);
  EXPECT_EQ(report.gaps[0].byte, offsets[forwardAt]);
  EXPECT_EQ(report.gaps[0].jump, 90001);
  // Times count from the earliest point of the recording, which here is the video stamp after its
  // jump back: 110000 - 3600 - 180000 = -73600. The last audio PTS before the jump is 102160, so
  // the gap lies at 102160 + 73600 = 175760.
  EXPECT_EQ(report.gaps[0].time, 2160 - (-180000 + 110000 - 3600 - 100000));
  EXPECT_EQ(report.gaps[1].stream, StreamKind::Video);
  EXPECT_EQ(report.gaps[1].byte, offsets[backAt]);
  EXPECT_EQ(report.gaps[1].jump, -180000);
  // The video starts at its earliest time stamp before its jump.
  EXPECT_EQ(report.video.startPts, 110000 - 2 * 3600);
}

TEST(RecordingAnalyzer, TakesHowReadingEnded) {
  const std::vector<Bytes> packets = {AudioStart(kPes)};
  // 1022 is where the next packet would begin: 8 bytes of PVA header and the 1014 of kPes.
  InputEnd badSync{InputEnd::Reason::BadSync, 1022, 0, false};
  EXPECT_EQ(Analyze(packets, badSync).damage.formatErrorAt, 1022u);
  EXPECT_EQ(Analyze(packets, badSync).damage.oversizedPackets, 0u);
  InputEnd oversized{InputEnd::Reason::Oversized, 1022, 0, false};
  // An oversized packet is reported as a format error at its offset and is also counted by itself,
  // unlike a bad sync.
  EXPECT_EQ(Analyze(packets, oversized).damage.formatErrorAt, 1022u);
  EXPECT_EQ(Analyze(packets, oversized).damage.oversizedPackets, 1u);
  // The offset of 0 does not matter, because Analyze replaces it for this reason; the 5 is the
  // number of bytes left over at the end.
  InputEnd cut{InputEnd::Reason::EndOfInput, 0, 5, false};
  EXPECT_EQ(Analyze(packets, cut).damage.truncatedTailBytes, 5u);
  EXPECT_FALSE(Analyze(packets, cut).damage.formatErrorAt);
  EXPECT_FALSE(Analyze(packets).damage.Any());
}

TEST(RecordingAnalyzer, ReportsNoTimesWithoutTimeStamps) {
  // Neither packet has a time stamp, so the times must stay empty instead of reading 0. The video
  // format needs no stamp and is still found.
  const RecordingReport report = Analyze({test::VideoPacket(kSequenceStart), AudioMore(Mp2Frame())});
  EXPECT_FALSE(report.duration);
  EXPECT_FALSE(report.avOffset);
  EXPECT_FALSE(report.video.startPts);
  ASSERT_TRUE(report.video.format);
  EXPECT_FALSE(report.audio.format); // audio before any PES start is not read
}

} // namespace
} // namespace korvane::report
