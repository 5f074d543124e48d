/*
 * Checks the steps that make a DVD title from MPEG streams: grouping GOPs into VOBUs, picking
 * chapters, refusing formats, writing the dvdauthor control file, and laying out PES headers and
 * navigation packs. The planners and the format check run on tables of cases. The last tests drive
 * DvdWriter through Begin, the pictures and audio, and End, with CollectedPacks catching the
 * packs, and so see the earlier pieces working together. Times are in 90 kHz ticks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/program_stream_headers.h"
#include "dvd/dvd_format.h"
#include "dvd/dvd_writer.h"
#include "dvd/dvdauthor_control.h"
#include "dvd/navigation_pack.h"
#include "dvd/vobu_plan.h"

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using program_stream::kPackSize;

constexpr std::int64_t kSecond = 90'000;

// --- VOBU planning ---------------------------------------------------------

struct VobuCase {
  const char* name;
  std::vector<std::int64_t> gopStarts; // ticks
  std::int64_t end;
  // One entry per GOP: true where it opens a VOBU, false where it joins the one already open.
  std::vector<bool> startsVobu;
  std::uint64_t longVobus;
};

class VobuPlannerTest : public ::testing::TestWithParam<VobuCase> {};

// A GOP opens a new VOBU once the open one has lasted 36000 ticks, 0.4 s. That is counted from the
// VOBU's start, not from the last GOP: with GOPs at 0, 35999 and 36000 the second joins and the
// third opens a new one, although only a tick lies between them. Above one second a VOBU counts as
// long but is not split.
TEST_P(VobuPlannerTest, JoinsShortGopsAndCountsLongOnes) {
  const VobuCase& c = GetParam();
  dvd::VobuPlanner planner;
  std::vector<bool> starts;
  for (const std::int64_t gop : c.gopStarts)
    starts.push_back(planner.GopStarts(gop));
  // A VOBU's length is known only when the next one starts, so the last needs the end of the video
  // to be measured.
  planner.End(c.end);
  EXPECT_EQ(starts, c.startsVobu);
  EXPECT_EQ(planner.LongerThanLongest(), c.longVobus);
}

INSTANTIATE_TEST_SUITE_P(
    Gops, VobuPlannerTest,
    ::testing::Values(
        VobuCase{"HalfSecondGops", {0, 43200, 86400, 129600}, 172800, {true, true, true, true}, 0},
        VobuCase{"ShortGopsJoined", {0, 18000, 36000, 54000, 72000}, 90000, {true, false, true, false, true}, 0},
        VobuCase{"JustUnderTheShortest", {0, 35999, 36000}, 72000, {true, false, true}, 0},
        VobuCase{"LongGopStaysOneVobu", {0, 135000}, 180000, {true, true}, 1},
        VobuCase{"ExactlyOneSecondIsNotLong", {0, kSecond}, 2 * kSecond, {true, true}, 0}),
    [](const auto& instance) { return instance.param.name; });

// --- Chapters ---------------------------------------------------------------

struct ChapterCase {
  const char* name;
  std::int64_t interval;
  std::vector<std::int64_t> vobuStarts;
  std::int64_t end;
  // Counted from the first VOBU start, so a title whose first VOBU lies at 100 still has its first
  // chapter at 0.
  std::vector<std::int64_t> chapters; // from the first start
};

class ChapterPickerTest : public ::testing::TestWithParam<ChapterCase> {};

// For each multiple of the interval up to the end, the nearest VOBU start becomes a chapter, the
// earlier one on a tie, and a start chosen twice is listed once. With starts at 0, 40, 60 and 200
// and an interval of 50, the multiple 50 takes 40, 100 takes 60, and 150 and 200 both take 200. An
// interval of 0 leaves only the first chapter.
TEST_P(ChapterPickerTest, MarksTheVobuStartNearestEachMultiple) {
  const ChapterCase& c = GetParam();
  dvd::ChapterPicker picker(c.interval);
  for (const std::int64_t start : c.vobuStarts)
    picker.VobuStarts(start);
  picker.End(c.end);
  EXPECT_EQ(picker.Chapters(), c.chapters);
}

// In the first case 6 s is 540000 ticks, exactly 21600 from both 518400 and 561600, so it is a tie
// as well and goes to the earlier. In the last two cases the multiple 100 lies past the last
// start: it still marks 40 when the video ends at 150, and nothing when it ends at 99.
INSTANTIATE_TEST_SUITE_P(
    Marks, ChapterPickerTest,
    ::testing::Values(
        // Starts every 0.48 s from 10 s: 3 s lies between 2.88 and 3.36, 6 s between 5.76 and 6.24.
        ChapterCase{"NearestEitherSide",
                    3 * kSecond,
                    {900000, 943200, 986400, 1029600, 1072800, 1116000, 1159200, 1202400, 1245600, 1288800, 1332000,
                     1375200, 1418400, 1461600},
                    1504800,
                    {0, 259200, 518400}},
        ChapterCase{"TieGoesToTheEarlier", 50, {0, 40, 60}, 70, {0, 40}},
        ChapterCase{"EachMultipleItsOwnStart", 50, {0, 40, 60, 200}, 200, {0, 40, 60, 200}},
        ChapterCase{"OnlyTheFirst", 0, {100, 50000, 100000}, 200000, {0}},
        ChapterCase{"TwoMultiplesOneVobu", 10, {0, 100}, 120, {0, 100}},
        ChapterCase{"PastTheLastStartUpToTheEnd", 100, {0, 40}, 150, {0, 40}},
        ChapterCase{"NotPastTheEnd", 100, {0, 40}, 99, {0}}),
    [](const auto& instance) { return instance.param.name; });

TEST(ChapterPickerTest, ATitleHoldsAtMost99) {
  dvd::ChapterPicker picker(10);
  // 200 starts, each on its own multiple of 10, would make 200 chapters without the limit.
  for (std::int64_t start = 0; start < 2000; start += 10)
    picker.VobuStarts(start);
  picker.End(2000);
  EXPECT_EQ(picker.Chapters().size(), dvd::ChapterPicker::kMostChapters);
}

// --- What DVD-Video takes ---------------------------------------------------

codec::VideoFormat Video(std::uint32_t width, std::uint32_t height, codec::FrameRate rate, std::uint8_t aspect,
                         std::optional<std::uint64_t> bitRate = 6'000'000, bool mpeg2 = true) {
  codec::VideoFormat video;
  video.mpeg2 = mpeg2;
  video.width = width;
  video.height = height;
  video.frameRate = rate;
  video.aspectRatioInformation = aspect;
  video.bitRate = bitRate;
  return video;
}

codec::AudioFrameHeader Audio(std::uint8_t layer, std::uint32_t sampleRate) {
  codec::AudioFrameHeader audio;
  audio.layer = layer;
  audio.sampleRate = sampleRate;
  return audio;
}

constexpr codec::FrameRate kPal{25, 1};
constexpr codec::FrameRate kNtsc{30000, 1001};
using Reason = dvd::FormatRefusal::Reason;

struct FormatCase {
  const char* name;
  std::optional<codec::VideoFormat> video;
  std::optional<codec::AudioFrameHeader> audio;
  // Empty when the format is to be accepted.
  std::optional<Reason> refused;
};

class DvdFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DvdFormatTest, TakesWhatDvdVideoAllows) {
  const FormatCase& c = GetParam();
  streams::StreamSet streams;
  if (c.video)
    streams.video = streams::VideoStream{*c.video, {}};
  if (c.audio)
    streams.audio = streams::AudioStream{*c.audio};
  const std::optional<dvd::FormatRefusal> refusal = dvd::CheckFormat(streams);
  // Has to be an ASSERT: it guarantees that c.refused holds a value when it is read below.
  ASSERT_EQ(refusal.has_value(), c.refused.has_value());
  if (refusal) {
    EXPECT_EQ(refusal->reason, *c.refused);
  }
}

// A refused row such as Width480 changes a single property of the accepted Pal720, so the reason
// expected is the only one that applies. Line count and frame rate are judged together: 576 lines
// at 30000/1001 and 480 at 25 are both refused, though each value is fine elsewhere. MPEG-2 states
// bit rates in steps of 400, which makes 9,800,400 the first value over the limit.
INSTANTIATE_TEST_SUITE_P(
    Formats, DvdFormatTest,
    ::testing::Values(
        FormatCase{"Pal720", Video(720, 576, kPal, 2), Audio(2, 48000), std::nullopt},
        FormatCase{"Ntsc704Wide", Video(704, 480, kNtsc, 3), Audio(2, 48000), std::nullopt},
        FormatCase{"HalfD1", Video(352, 576, kPal, 2), Audio(2, 48000), std::nullopt},
        FormatCase{"Cif", Video(352, 288, kPal, 2), Audio(2, 48000), std::nullopt},
        FormatCase{"Mpeg1Sif", Video(352, 240, kNtsc, 12, 1'150'000, false), Audio(2, 48000), std::nullopt},
        FormatCase{"VideoOnly", Video(720, 576, kPal, 3), std::nullopt, std::nullopt},
        FormatCase{"VariableBitRate", Video(720, 576, kPal, 2, std::nullopt), Audio(2, 48000), std::nullopt},
        FormatCase{"AudioOnly", std::nullopt, Audio(2, 48000), Reason::NoVideo},
        FormatCase{"Width544", Video(544, 576, kPal, 2), Audio(2, 48000), Reason::Width},
        FormatCase{"Width480", Video(480, 576, kPal, 2), Audio(2, 48000), Reason::Width},
        FormatCase{"Height540", Video(720, 540, kPal, 2), Audio(2, 48000), Reason::Height},
        FormatCase{"Height288At720", Video(720, 288, kPal, 2), Audio(2, 48000), Reason::Height},
        FormatCase{"PalLinesAtNtscRate", Video(720, 576, kNtsc, 2), Audio(2, 48000), Reason::FrameRate},
        FormatCase{"NtscLinesAt25", Video(720, 480, kPal, 2), Audio(2, 48000), Reason::FrameRate},
        FormatCase{"Mpeg1FullSize", Video(720, 576, kPal, 8, 6'000'000, false), Audio(2, 48000), Reason::Mpeg1Size},
        FormatCase{"SquareSamples", Video(720, 576, kPal, 1), Audio(2, 48000), Reason::Aspect},
        FormatCase{"Wide221", Video(720, 576, kPal, 4), Audio(2, 48000), Reason::Aspect},
        FormatCase{"WideAt352", Video(352, 288, kPal, 3), Audio(2, 48000), Reason::WideAtNarrow},
        FormatCase{"BitRateOver", Video(720, 576, kPal, 2, 9'800'400), Audio(2, 48000), Reason::VideoBitRate},
        FormatCase{"BitRateAtTheLimit", Video(720, 576, kPal, 2, 9'800'000), Audio(2, 48000), std::nullopt},
        FormatCase{"LayerIII", Video(720, 576, kPal, 2), Audio(3, 48000), Reason::AudioLayer},
        FormatCase{"LayerI", Video(720, 576, kPal, 2), Audio(1, 48000), Reason::AudioLayer},
        FormatCase{"Audio44k1", Video(720, 576, kPal, 2), Audio(2, 44100), Reason::AudioSampleRate},
        FormatCase{"Audio24kLsf", Video(720, 576, kPal, 2), Audio(2, 24000), Reason::AudioSampleRate}),
    [](const auto& instance) { return instance.param.name; });

// --- The control file -------------------------------------------------------

TEST(DvdauthorControlTest, NamesAreEscapedAndOnlyXmlCharactersFit) {
  // The umlaut passes through as it is, since only the five characters with a meaning in XML are
  // replaced.
  EXPECT_EQ(dvd::EscapeXml("a&b<c>d\"e'f ü.vob"), "a&amp;b&lt;c&gt;d&quot;e&apos;f ü.vob");
  EXPECT_TRUE(dvd::FitsXml("Tatort – Folge 1 & 2 \"neu\".vob"));
  EXPECT_TRUE(dvd::FitsXml("tab\there.vob"));
  // XML 1.0 has no way to write most control characters, not even escaped, so such a name must be
  // refused; the tab is one of the few allowed.
  EXPECT_FALSE(dvd::FitsXml("bell\x07.vob"));
  EXPECT_FALSE(dvd::FitsXml("latin1 \xFC.vob"));       // not UTF-8
  EXPECT_FALSE(dvd::FitsXml("overlong \xC0\xAF.vob")); // '/' written long
  EXPECT_FALSE(dvd::FitsXml("cut \xE2\x82"));          // a sequence cut short
  EXPECT_FALSE(dvd::FitsXml("\xEF\xBF\xBE"));          // U+FFFE
}

TEST(DvdauthorControlTest, ChapterTimesToTheMillisecondRoundedDown) {
  EXPECT_EQ(dvd::ChapterTime(0), "0:00:00.000");
  // 27,003,600 / 90 is 300,040 ms, five minutes and 40 ms. The 89 ticks below fall just short of
  // one millisecond and give zero.
  EXPECT_EQ(dvd::ChapterTime(27'003'600), "0:05:00.040");
  EXPECT_EQ(dvd::ChapterTime(89), "0:00:00.000");
  EXPECT_EQ(dvd::ChapterTime(324'000'090), "1:00:00.001");
}

TEST(DvdauthorControlTest, OneTitleWithItsChaptersAndStandard) {
  dvd::TitleFacts title;
  title.vobName = "a&b.vob";
  title.folderName = "a&b.dvd";
  title.lines625 = false;
  title.wide = true;
  title.chapters = {0, 27'003'600};
  const std::string text = dvd::DvdauthorControl(title);
  // Looks for fragments, so layout elsewhere in the file may change. File names must appear
  // escaped, and the video standard must be given for the menus as well as for the title.
  EXPECT_NE(text.find("<dvdauthor dest=\"a&amp;b.dvd\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<vob file=\"a&amp;b.vob\" chapters=\"0:00:00.000,0:05:00.040\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<video format=\"ntsc\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<menus>\n      <video format=\"ntsc\"/>"), std::string::npos) << text;
}

// --- Headers ----------------------------------------------------------------

TEST(DvdHeadersTest, PesHeaderWithPstdBufferAndStuffing) {
  codec::PesHeaderFields fields;
  fields.streamId = codec::kVideoStreamId;
  fields.payloadLength = 100;
  // Needs the 33rd bit, so a writer that kept only 32 bits of a time stamp would fail here.
  fields.pts = 0x1'2345'6789;
  fields.dts = 0x1'2345'6789 - 3600;
  fields.hasPstdBuffer = true;
  fields.pstdBuffer = {true, 232};
  fields.stuffing = 2;
  // The filler shows where writing stopped: byte 24, the first after the header, must still be
  // 0xAA.
  Bytes dest(30, 0xAA);
  ASSERT_EQ(codec::WritePesHeader(dest.data(), fields), 24u); // 9 + PTS 5 + DTS 5 + extension 3 + stuffing 2
  // PES_packet_length 118; '10' ... original_or_copy; PTS_DTS_flags '11', PES_extension_flag; 15 bytes follow
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x76, 0x81, 0xC1, 0x0F}));
  // The four bits ahead of a time stamp tell its kind: 0011 for a PTS with a DTS after it, 0001
  // for that DTS.
  EXPECT_EQ(dest[9] >> 4, 0x3);
  EXPECT_EQ(codec::ReadTimeStampField(dest.data() + 9), fields.pts);
  EXPECT_EQ(dest[14] >> 4, 0x1);
  EXPECT_EQ(codec::ReadTimeStampField(dest.data() + 14), fields.dts);
  // P-STD_buffer_flag and reserved '111'; '01', scale 1, size 232
  EXPECT_EQ(Bytes(dest.begin() + 19, dest.begin() + 25), (Bytes{0x1E, 0x60, 0xE8, 0xFF, 0xFF, 0xAA}));
}

// Equal time stamps need only the PTS, so the header takes the shorter size.
TEST(DvdHeadersTest, PesHeaderWithoutADtsWhereItIsThePts) {
  codec::PesHeaderFields fields;
  fields.streamId = codec::kAudioStreamId;
  fields.pts = 9000;
  fields.dts = 9000;
  EXPECT_EQ(codec::PesHeaderSize(fields), codec::kPesHeaderWithPtsSize);
}

TEST(DvdHeadersTest, NavigationPackLayout) {
  std::array<std::uint8_t, kPackSize> pack{};
  // Filled with a non-zero value first, so that the zero counts below prove the bytes were written
  // and not just left alone.
  pack.fill(0xAA);
  dvd::WriteNavigationPack(pack, 0, true);
  const Bytes systemHeader{0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,
                           0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
  // The system header follows the 14-byte pack header. Its length field 0x12 counts 18 bytes after
  // the first 6, so it ends at 38.
  EXPECT_EQ(Bytes(pack.begin() + 14, pack.begin() + 38), systemHeader);
  // Two private_stream_2 packets fill the rest of the pack exactly. The first runs from 38 over 6
  // + 980 bytes to 1024, the second from there over 6 + 1018 to 2048. The byte after each length
  // tells PCI, 0, from DSI, 1.
  EXPECT_EQ(Bytes(pack.begin() + 38, pack.begin() + 45), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00}));
  EXPECT_EQ(Bytes(pack.begin() + 1024, pack.begin() + 1031), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01}));
  EXPECT_EQ(std::count(pack.begin() + 45, pack.begin() + 1024, 0), 1024 - 45) << "PCI left zero";
  EXPECT_EQ(std::count(pack.begin() + 1031, pack.end(), 0), 2048 - 1031) << "DSI left zero";
}

// --- The writer ---------------------------------------------------------------

struct CollectedPacks final : program_stream::PackSink {
  std::vector<Bytes> packs;
  void WritePack(program_stream::PackBytes pack) override { packs.emplace_back(pack.begin(), pack.end()); }
};

streams::StreamSet DvdStreams(codec::VideoFormat video) {
  streams::StreamSet streams;
  streams.video = streams::VideoStream{video, {}};
  // Audio that DVD-Video accepts, so that only the video passed in can lead to a refusal.
  streams.audio = streams::AudioStream{Audio(2, 48000)};
  return streams;
}

TEST(DvdWriterTest, RefusesBeforeWritingAnything) {
  CollectedPacks sink;
  dvd::DvdWriter writer(sink, 0);
  // Begin reports a bad format by throwing, and the exception carries the reason and the stream's
  // own values. Nothing may have reached the sink by then.
  try {
    writer.Begin(DvdStreams(Video(544, 576, kPal, 2)));
    FAIL() << "544 wide was taken";
  } catch (const dvd::FormatRefused& refused) {
    EXPECT_EQ(refused.refusal().reason, Reason::Width);
    EXPECT_EQ(refused.refusal().video.width, 544u);
  }
  EXPECT_TRUE(sink.packs.empty());
}

bool BeginsWith(const Bytes& bytes, std::size_t at, std::initializer_list<std::uint8_t> prefix) {
  // The size is tested first, so a pack that is too short gives false and is not read past its
  // end.
  return bytes.size() >= at + prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(DvdWriterTest, EachVobuBeginsWithANavigationPackThenItsIPicture) {
  CollectedPacks sink;
  dvd::DvdWriter writer(sink, 2 * kSecond);
  writer.Begin(DvdStreams(Video(720, 576, kPal, 2)));
  // Two seconds at 25 fps in GOPs of 6 pictures (0.24 s: two make a VOBU),
  // every picture 6000 bytes; audio frames of 24 ms, 576 bytes.
  std::int64_t audio = 0;
  for (std::int64_t n = 0; n < 50; ++n) {
    // The filler bytes contain no start code, so the only one in a picture is the sequence header
    // put at the front of a key picture.
    Bytes picture(6000, 0x55);
    const bool key = n % 6 == 0;
    if (key) {
      picture[2] = 1;
      picture[3] = 0xB3; // sequence_header_code
      picture[0] = picture[1] = 0;
    }
    writer.WritePicture({picture, static_cast<std::uint8_t>(key ? 1 : 2), key, n * 3600 + 3600, n * 3600, {}});
    // Audio keeps up with the end of the current picture. The counter lives outside the loop
    // because frames of 2160 ticks and pictures of 3600 meet only every 10800 ticks.
    for (; audio < (n + 1) * 3600; audio += 2160)
      writer.WriteAudioFrame({Bytes(576, 0x77), audio, 2160});
  }
  writer.End();

  ASSERT_FALSE(sink.packs.empty());
  std::vector<std::size_t> navigation;
  for (std::size_t i = 0; i < sink.packs.size(); ++i)
    if (BeginsWith(sink.packs[i], 38, {0x00, 0x00, 0x01, 0xBF}))
      navigation.push_back(i);
  ASSERT_FALSE(navigation.empty());
  EXPECT_EQ(navigation.front(), 0u) << "the VOB begins with a navigation pack";
  EXPECT_EQ(navigation.size(), 5u) << "GOPs at 0, 0.24, ... s: VOBUs at 0, 0.48, 0.96, 1.44, 1.92 s";
  for (const std::size_t at : navigation) {
    ASSERT_LT(at + 1, sink.packs.size());
    const Bytes& next = sink.packs[at + 1];
    ASSERT_TRUE(BeginsWith(next, 14, {0x00, 0x00, 0x01, 0xE0})) << "pack " << at + 1 << " is no video";
    // Skips the 14-byte pack header, the 9 fixed bytes of the PES header and the optional fields,
    // whose length is in byte 8 of that header, at 14 + 8 = 22. The VOBU's first payload must
    // begin with a sequence header.
    const std::size_t payload = 14 + 9 + next[22];
    EXPECT_TRUE(BeginsWith(next, payload, {0x00, 0x00, 0x01, 0xB3})) << "pack " << at + 1;
  }
  EXPECT_EQ(writer.Summary().vobus, 5u);
  // 2 s lies between the last VOBU start, 1.92 s, and the end of the pictures.
  EXPECT_EQ(writer.Summary().chapters, (std::vector<std::int64_t>{0, 172800}));
}

} // namespace
} // namespace korvane
