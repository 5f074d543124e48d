/*
 * Holds the codec's pack, system and PES headers to fixed byte vectors, and its PTS reader to
 * hand-made packets. The writing tests hand the codec a buffer larger than the header and check
 * the returned length as well as the bytes. The last two tests chain the functions, reading back
 * or replacing a PTS that WritePesHeader wrote. The vectors are needed beside that round trip,
 * which would still pass if writer and reader shared a mistake.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/program_stream_headers.h"
#include "muxer/pack_layout.h"
#include "muxer/pva_muxer.h"
#include "support/program_stream_checker.h"
#include "support/pva_builder.h"

namespace korvane {
namespace {

using test::Bytes;

// Time stamps have 33 bits, so they wrap at this value. The one is widened first because a shift
// by 33 would overflow a 32-bit int.
constexpr std::int64_t k2Pow33 = std::int64_t{1} << 33;

struct PackHeaderCase {
  const char* name;
  std::int64_t scr;
  std::uint32_t bitRate;
  std::uint8_t stuffing;
  Bytes expected;
};

class PackHeaderTest : public ::testing::TestWithParam<PackHeaderCase> {};

// The 0xAA fill shows whether the byte behind the header was touched. The longest vector has 15
// bytes, so that index stays inside the 24.
TEST_P(PackHeaderTest, WritesTheFieldsByteByByte) {
  const PackHeaderCase& c = GetParam();
  Bytes dest(24, 0xAA);
  const auto written = codec::WritePackHeader(dest.data(), c.scr, c.bitRate, c.stuffing);
  ASSERT_EQ(written, c.expected.size());
  EXPECT_EQ(test::Slice(dest, 0, c.expected.size()), c.expected);
  EXPECT_EQ(dest[c.expected.size()], 0xAA) << "wrote past its header";
}

// The rate is stored in units of 400 bit/s: 4000000 gives 10000 (0x2710), which shifted left by
// two with both marker bits set is 0x9C43. A negative scr wraps, so -9000 is written as 2^33 -
// 9000. Stuffing 9 keeps 9 & 7 = 1, which makes the count byte 0xF9 and adds one 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PackHeaderTest,
    ::testing::Values(
        PackHeaderCase{"Scr0",
                       0,
                       4000000,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x9C, 0x43, 0xF8}},
        PackHeaderCase{"Scr90000",
                       90000,
                       4000000,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0xFC, 0x84, 0x01, 0x00, 0x9C, 0x43, 0xF8}},
        PackHeaderCase{"ScrLargest",
                       k2Pow33 - 1,
                       4000000,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x7F, 0xFF, 0xFF, 0xFF, 0xFC, 0x01, 0x00, 0x9C, 0x43, 0xF8}},
        PackHeaderCase{"NegativeScrWraps",
                       -9000,
                       4000000,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x7F, 0xFF, 0xFE, 0xE6, 0xC4, 0x01, 0x00, 0x9C, 0x43, 0xF8}},
        PackHeaderCase{
            "RateZero", 0, 0, 0, {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00, 0x03, 0xF8}},
        PackHeaderCase{"Rate399RoundsUpToOneUnit",
                       0,
                       399,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00, 0x07, 0xF8}},
        PackHeaderCase{"Rate1000000",
                       0,
                       1000000,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x27, 0x13, 0xF8}},
        // (0xFFFFFFFF / 8 + 25) / 50 = 10737418 (0xA3D70A), whose low 22 bits are 0x23D70A.
        PackHeaderCase{"RateKeepsLow22Bits",
                       0,
                       0xFFFFFFFF,
                       0,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x8F, 0x5C, 0x2B, 0xF8}},
        PackHeaderCase{"StuffingCutTo3Bits",
                       0,
                       4000000,
                       9,
                       {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x9C, 0x43, 0xF9, 0xFF}}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(SystemHeaderTest, AnnouncesOneAudioAndOneVideoStream) {
  Bytes dest(20, 0xAA);
  EXPECT_EQ(codec::WriteSystemHeader(dest.data(), kSystemHeader), 18u);
  EXPECT_EQ(test::Slice(dest, 0, 18), test::ExpectedSystemHeader());
  EXPECT_EQ(dest[18], 0xAA);
}

// In pts and dts -1 stands for no time stamp, and payloadLength leaves out the header's own bytes.
struct PesHeaderCase {
  const char* name;
  std::uint16_t payloadLength;
  std::int64_t pts;
  std::int64_t dts;
  Bytes expected;
};

class PesHeaderTest : public ::testing::TestWithParam<PesHeaderCase> {};

TEST_P(PesHeaderTest, WritesTheFieldsByteByByte) {
  const PesHeaderCase& c = GetParam();
  Bytes dest(24, 0xAA);
  const auto written = codec::WritePesHeader(dest.data(), 0xE0, c.payloadLength, c.pts, c.dts);
  ASSERT_EQ(written, c.expected.size());
  EXPECT_EQ(test::Slice(dest, 0, c.expected.size()), c.expected);
  EXPECT_EQ(dest[c.expected.size()], 0xAA) << "wrote past its header";
}

// The length field adds the header bytes behind it to the payload: 2048 + 3 = 0x0803 without time
// stamps, 2048 + 8 = 0x0808 with a PTS, 100 + 13 = 0x71 with both. It has 16 bits, so 65535 + 8
// leaves 7.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PesHeaderTest,
    ::testing::Values(
        PesHeaderCase{"NoTimeStamps", 2048, -1, -1, {0x00, 0x00, 0x01, 0xE0, 0x08, 0x03, 0x81, 0x00, 0x00}},
        PesHeaderCase{"Pts",
                      2048,
                      9000,
                      -1,
                      {0x00, 0x00, 0x01, 0xE0, 0x08, 0x08, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x46, 0x51}},
        PesHeaderCase{"PtsAndDts",
                      100,
                      12600,
                      9000,
                      {0x00, 0x00, 0x01, 0xE0, 0x00, 0x71, 0x81, 0xC0, 0x0A, 0x31, 0x00, 0x01, 0x62, 0x71, 0x11, 0x00,
                       0x01, 0x46, 0x51}},
        PesHeaderCase{"DtsWithoutPtsIsIgnored", 2048, -1, 9000, {0x00, 0x00, 0x01, 0xE0, 0x08, 0x03, 0x81, 0x00, 0x00}},
        // -2 is a time stamp like any other: 2^33 - 2.
        PesHeaderCase{"MinusTwoIsATimeStamp",
                      0,
                      -2,
                      -1,
                      {0x00, 0x00, 0x01, 0xE0, 0x00, 0x08, 0x81, 0x80, 0x05, 0x2F, 0xFF, 0xFF, 0xFF, 0xFD}},
        PesHeaderCase{"LengthWrapsAt65536",
                      65535,
                      0,
                      -1,
                      {0x00, 0x00, 0x01, 0xE0, 0x00, 0x07, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// expected is the time stamp, -1 when the bytes are no accepted packet or end too early, or -2
// when the header carries no PTS.
struct ReadPtsCase {
  const char* name;
  Bytes pes;
  std::int64_t expected;
};

class ReadPtsTest : public ::testing::TestWithParam<ReadPtsCase> {};

TEST_P(ReadPtsTest, AnswersForTheBytesPresent) {
  const ReadPtsCase& c = GetParam();
  EXPECT_EQ(codec::ReadPts(c.pes.data(), c.pes.size()), c.expected);
}

// 9000 is 0x2328 and fits the lowest 15 bits; shifted left by one with the marker bit set it
// becomes 0x4651, the last two bytes.
const Bytes kPts9000 = {0x21, 0x00, 0x01, 0x46, 0x51};

// Bit 0x80 of byte 7 decides how much is needed: with it clear, 8 bytes are enough for -2; with it
// set, the field in bytes 9 to 13 must be whole, so a packet of 13 bytes gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPtsTest,
    ::testing::Values(
        ReadPtsCase{"AudioWithPts", test::Concat({{0, 0, 1, 0xC0, 0, 8, 0x81, 0x80, 5}, kPts9000}), 9000},
        ReadPtsCase{"PrivateStream1IsNoAudio", test::Concat({{0, 0, 1, 0xBD, 0, 8, 0x81, 0x80, 5}, kPts9000}), -1},
        ReadPtsCase{"WrongPrefix", test::Concat({{0, 0, 2, 0xC0, 0, 8, 0x81, 0x80, 5}, kPts9000}), -1},
        ReadPtsCase{"NoPtsInHeader", {0, 0, 1, 0xC0, 0, 3, 0x81, 0x00, 0}, -2},
        ReadPtsCase{"VideoStreamIdPasses", test::Concat({{0, 0, 1, 0xE0, 0, 8, 0x81, 0x80, 5}, kPts9000}), 9000},
        ReadPtsCase{"StreamIdFFPasses", test::Concat({{0, 0, 1, 0xFF, 0, 8, 0x81, 0x80, 5}, kPts9000}), 9000},
        // Prefix and marker bits are not checked.
        ReadPtsCase{"MarkersIgnored",
                    {0, 0, 1, 0xC0, 0, 8, 0x81, 0x80, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    (std::int64_t{1} << 33) - 1},
        ReadPtsCase{"FewerThan8Bytes", {0, 0, 1, 0xC0, 0, 3, 0x81}, -1},
        ReadPtsCase{"PtsFieldCutShort", {0, 0, 1, 0xC0, 0, 8, 0x81, 0x80, 5, 0x21, 0x00, 0x01, 0x46}, -1},
        ReadPtsCase{"NoPtsNeedsOnly8Bytes", {0, 0, 1, 0xC0, 0, 3, 0x81, 0x40}, -2}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(TimeStampCodecTest, ReadPtsReturnsWhatWritePesHeaderWrote) {
  // 0x155555555 and 0xAAAAAAAA are complements over 33 bits, so each bit is carried once as one
  // and once as zero. -1 must stay out of the list, since WritePesHeader would then write no PTS.
  for (const std::int64_t pts : {std::int64_t{0}, std::int64_t{9000}, std::int64_t{-2}, k2Pow33 - 1, k2Pow33,
                                 k2Pow33 + 12345, std::int64_t{0x155555555}, std::int64_t{0xAAAAAAAA}}) {
    Bytes pes(19);
    codec::WritePesHeader(pes.data(), 0xC0, 0, pts, -1);
    // Values outside 33 bits come back reduced: 2^33 + 12345 as 12345, -2 as 2^33 - 2.
    EXPECT_EQ(codec::ReadPts(pes.data(), pes.size()), pts & (k2Pow33 - 1)) << pts;
  }
}

// With both stamps in the header the PTS starts with the nibble 3, so the new value must begin
// with 0x31, not the 0x21 of a PTS alone.
TEST(TimeStampCodecTest, WritePtsKeepsPrefixAndDts) {
  Bytes pes(19);
  codec::WritePesHeader(pes.data(), 0xC0, 100, 77777, 5555);
  const Bytes before = pes;
  codec::WritePts(pes.data(), 9000);
  EXPECT_EQ(test::Slice(pes, 9, 5), (Bytes{0x31, 0x00, 0x01, 0x46, 0x51}));
  EXPECT_EQ(test::Slice(pes, 0, 9), test::Slice(before, 0, 9));
  EXPECT_EQ(test::Slice(pes, 14, 5), test::Slice(before, 14, 5));
}

} // namespace
} // namespace korvane
