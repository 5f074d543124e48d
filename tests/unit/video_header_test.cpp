/*
 * Checks how MPEG video headers are read and described. Byte strings go through the parsers for
 * the sequence header, the sequence extension and the picture coding type, which give back the
 * fields or nothing. DescribeVideo then joins a header and an optional extension into a format,
 * whose codec, aspect and rate texts are compared; those cases build the structs directly, so they
 * do not depend on the parsers. The last test turns frame rates into clock ticks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codec/video_header.h"
#include "support/pva_builder.h"

namespace korvane::codec {
namespace {

using test::Bytes;

struct SequenceHeaderCase {
  const char* name;
  Bytes bytes; // behind sequence_header_code
  // An empty value means that the parser must refuse the bytes, not that the fields go unchecked.
  std::optional<SequenceHeader> expected;
};

class SequenceHeaderTest : public ::testing::TestWithParam<SequenceHeaderCase> {};

TEST_P(SequenceHeaderTest, ReadsTheFieldsOrRejects) {
  const SequenceHeaderCase& c = GetParam();
  const auto header = ParseSequenceHeader(c.bytes.data(), c.bytes.size());
  // Stops here when only one side has a value; past the next check both have one, so c.expected
  // can be dereferenced. A rejected case ends there, with no fields to compare.
  ASSERT_EQ(header.has_value(), c.expected.has_value());
  if (!header)
    return;
  EXPECT_EQ(header->horizontalSizeValue, c.expected->horizontalSizeValue);
  EXPECT_EQ(header->verticalSizeValue, c.expected->verticalSizeValue);
  EXPECT_EQ(header->aspectRatioInformation, c.expected->aspectRatioInformation);
  EXPECT_EQ(header->frameRateCode, c.expected->frameRateCode);
  EXPECT_EQ(header->bitRateValue, c.expected->bitRateValue);
}

// Sizes take 12 bits each: 2D 02 40 gives 0x2D0 = 720 and 0x240 = 576. The fourth byte holds
// aspect and frame rate codes, so 0x13 is 1 and 3. The bit rate is 18 bits, two bytes and the top
// two bits of the seventh: 0E A6 23 gives 0x0EA6 * 4 + 0 = 15000. The marker is bit 5 of that
// seventh byte, which E2 sets and C2 clears. A bit rate of 0 is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceHeaderTest,
    ::testing::Values(
        // As ffmpeg writes them: square samples and bit_rate_value 0x3FFFF; 16:9 with a maximum rate of 6 Mbit/s.
        SequenceHeaderCase{"Pal", {0x2D, 0x02, 0x40, 0x13, 0xFF, 0xFF, 0xE2}, SequenceHeader{720, 576, 1, 3, 0x3FFFF}},
        SequenceHeaderCase{"Ntsc", {0x2D, 0x01, 0xE0, 0x14, 0xFF, 0xFF, 0xE2}, SequenceHeader{720, 480, 1, 4, 0x3FFFF}},
        SequenceHeaderCase{"Wide", {0x2D, 0x02, 0x40, 0x33, 0x0E, 0xA6, 0x23}, SequenceHeader{720, 576, 3, 3, 15000}},
        SequenceHeaderCase{
            "LargestSizes", {0xFF, 0xFF, 0xFF, 0x28, 0x00, 0x00, 0x20}, SequenceHeader{4095, 4095, 2, 8, 0}},
        SequenceHeaderCase{"SixBytes", {0x2D, 0x02, 0x40, 0x13, 0xFF, 0xFF}, std::nullopt},
        SequenceHeaderCase{"ZeroWidth", {0x00, 0x02, 0x40, 0x13, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"ZeroHeight", {0x2D, 0x00, 0x00, 0x13, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"ForbiddenAspect", {0x2D, 0x02, 0x40, 0x03, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"ReservedAspect", {0x2D, 0x02, 0x40, 0xF3, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"ForbiddenFrameRate", {0x2D, 0x02, 0x40, 0x10, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"ReservedFrameRate", {0x2D, 0x02, 0x40, 0x19, 0xFF, 0xFF, 0xE2}, std::nullopt},
        SequenceHeaderCase{"MarkerBitCleared", {0x2D, 0x02, 0x40, 0x13, 0xFF, 0xFF, 0xC2}, std::nullopt}),
    [](const auto& instance) { return instance.param.name; });

struct ExtensionCase {
  const char* name;
  Bytes bytes; // behind extension_start_code
  std::optional<SequenceExtension> expected;
};

class SequenceExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// Follows the same order as the sequence header test: presence first, then the fields, so a
// rejected case never reaches a dereference.
TEST_P(SequenceExtensionTest, ReadsTheFieldsOrRejects) {
  const ExtensionCase& c = GetParam();
  const auto extension = ParseSequenceExtension(c.bytes.data(), c.bytes.size());
  ASSERT_EQ(extension.has_value(), c.expected.has_value());
  if (!extension)
    return;
  EXPECT_EQ(extension->horizontalSizeExtension, c.expected->horizontalSizeExtension);
  EXPECT_EQ(extension->verticalSizeExtension, c.expected->verticalSizeExtension);
  EXPECT_EQ(extension->bitRateExtension, c.expected->bitRateExtension);
  EXPECT_EQ(extension->frameRateExtensionN, c.expected->frameRateExtensionN);
  EXPECT_EQ(extension->frameRateExtensionD, c.expected->frameRateExtensionD);
}

// The high four bits of the first byte must be 1; 0x24 carries 2, another extension. In
// EveryExtension, the last bit of 8B and the first of 22 make horizontal 10b = 2. The low five
// bits of 22 and the high seven of 47 make 00010 0100011 = 0x123, and the last bit of 47 is the
// marker. 0x21 holds n in bits 6-5 and d in bits 4-0, so five bytes are too few.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceExtensionTest,
    ::testing::Values(
        // Main profile at main level, progressive 4:2:0, no extensions (ffmpeg).
        ExtensionCase{"MainProfile", {0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}, SequenceExtension{0, 0, 0, 0, 0}},
        // horizontal_size_extension 2 (split over bytes 1 and 2), vertical 1,
        // bit_rate_extension 0x123 (split over bytes 2 and 3), frame_rate_extension n 1, d 1.
        ExtensionCase{"EveryExtension", {0x14, 0x8B, 0x22, 0x47, 0x00, 0x21}, SequenceExtension{2, 1, 0x123, 1, 1}},
        ExtensionCase{"HighestBits", {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, SequenceExtension{3, 3, 0xFFF, 3, 31}},
        ExtensionCase{"DisplayExtension", {0x24, 0x8A, 0x00, 0x01, 0x00, 0x00}, std::nullopt},
        ExtensionCase{"MarkerBitCleared", {0x14, 0x8A, 0x00, 0x00, 0x00, 0x00}, std::nullopt},
        ExtensionCase{"FiveBytes", {0x14, 0x8A, 0x00, 0x01, 0x00}, std::nullopt}),
    [](const auto& instance) { return instance.param.name; });

// Types 1 to 4 are taken; 0, 5 and 7 are refused, as is a single byte, which ends before the type.
// In C8 the two high bits belong to temporal_reference, and bits 5-3 are 001, so a full
// temporal_reference must not leak into the type.
TEST(PictureHeader, TakesTheCodingTypesOfTheStandards) {
  // temporal_reference 0x3FF or 0, then picture_coding_type in bits 5-3 of byte 1.
  const struct {
    Bytes bytes;
    std::optional<std::uint8_t> type;
  } cases[] = {{{0xFF, 0xC8}, 1},
               {{0x00, 0x10}, 2},
               {{0x00, 0x18}, 3},
               {{0x00, 0x20}, 4},
               {{0x00, 0x00}, std::nullopt},
               {{0x00, 0x28}, std::nullopt},
               {{0xFF, 0xFF}, std::nullopt},
               {{0x00}, std::nullopt}};
  // The cast prints the byte as a number; a uint8_t would be streamed as a character.
  for (const auto& c : cases)
    EXPECT_EQ(ParsePictureCodingType(c.bytes.data(), c.bytes.size()), c.type) << int(c.bytes.back());
}

struct DescriptionCase {
  const char* name;
  SequenceHeader header;
  // Decides the codec too: with an extension the video is MPEG-2, without one MPEG-1, and the
  // aspect code is then read by another table.
  std::optional<SequenceExtension> extension;
  const char* codec;
  std::uint32_t width;
  std::uint32_t height;
  const char* aspect;
  const char* frameRate;
  // In bit/s, 400 times the coded value; empty when the headers name no rate.
  std::optional<std::uint64_t> bitRate;
};

class VideoDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(VideoDescriptionTest, NamesWhatTheHeadersSay) {
  const DescriptionCase& c = GetParam();
  const VideoFormat format = DescribeVideo(c.header, c.extension);
  // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(VideoCodecName(format), c.codec);
  EXPECT_EQ(format.width, c.width);
  EXPECT_EQ(format.height, c.height);
  EXPECT_EQ(AspectRatioText(format), c.aspect);
  EXPECT_EQ(FrameRateText(format.frameRate), c.frameRate);
  EXPECT_EQ(format.bitRate, c.bitRate);
}

// Marks a case as MPEG-2 while leaving sizes, bit rate and frame rate as the header gives them.
constexpr SequenceExtension kPlain{0, 0, 0, 0, 0};

// A bit_rate_value of 0x3FFFF with no extension bits gives no rate, but in Extended the extension
// makes it 524287, a real rate of 209,714,800 bit/s. There the frame rate is multiplied by 2/2 and
// stays; in DoubledRate 25 * 2/1 gives 50. MPEG-2 codes name the display aspect, whatever the
// size, except code 1, where 720:576 reduces to 5:4. MPEG-1 codes give the shape of a pel: for
// code 2, 352/288 over 0.6735 is 1.81.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoDescriptionTest,
    ::testing::Values(
        DescriptionCase{
            "SquareSamplesPal", {720, 576, 1, 3, 0x3FFFF}, kPlain, "mpeg2video", 720, 576, "5:4", "25", std::nullopt},
        DescriptionCase{"FourByThree", {720, 576, 2, 3, 15000}, kPlain, "mpeg2video", 720, 576, "4:3", "25", 6000000},
        DescriptionCase{
            "SixteenByNine", {704, 480, 3, 4, 20000}, kPlain, "mpeg2video", 704, 480, "16:9", "30000/1001", 8000000},
        DescriptionCase{
            "Wide221", {720, 576, 4, 1, 100}, kPlain, "mpeg2video", 720, 576, "2.21:1", "24000/1001", 40000},
        DescriptionCase{"ReservedAspect", {720, 576, 5, 3, 100}, kPlain, "mpeg2video", 720, 576, "", "25", 40000},
        // Extensions: sizes past 4095, bit_rate_extension on top of bit_rate_value, frame rate times (n+1)/(d+1).
        DescriptionCase{"Extended",
                        {1920, 1080, 3, 4, 0x3FFFF},
                        SequenceExtension{1, 0, 1, 1, 1},
                        "mpeg2video",
                        1920 + 4096,
                        1080,
                        "16:9",
                        "30000/1001",
                        ((1u << 18) | 0x3FFFFu) * 400ull},
        DescriptionCase{"DoubledRate",
                        {1280, 720, 3, 3, 1000},
                        SequenceExtension{0, 0, 0, 1, 0},
                        "mpeg2video",
                        1280,
                        720,
                        "16:9",
                        "50",
                        400000},
        // ISO/IEC 11172-2: pel aspect ratios; those of CCIR 601 and 16:9 have a display name.
        DescriptionCase{"Mpeg1Square",
                        {352, 240, 1, 4, 2875},
                        std::nullopt,
                        "mpeg1video",
                        352,
                        240,
                        "22:15",
                        "30000/1001",
                        1150000},
        DescriptionCase{
            "Mpeg1Ccir625", {352, 288, 8, 3, 2875}, std::nullopt, "mpeg1video", 352, 288, "4:3", "25", 1150000},
        DescriptionCase{"Mpeg1Wide525",
                        {352, 240, 6, 4, 2875},
                        std::nullopt,
                        "mpeg1video",
                        352,
                        240,
                        "16:9",
                        "30000/1001",
                        1150000},
        DescriptionCase{"Mpeg1OtherPels",
                        {352, 288, 2, 3, 0x3FFFF},
                        std::nullopt,
                        "mpeg1video",
                        352,
                        288,
                        "1.81:1",
                        "25",
                        std::nullopt}),
    [](const auto& instance) { return instance.param.name; });

// The period is 90000 * denominator / numerator, rounded to the nearest tick: 3753.75 becomes
// 3754, where cutting off would give 3753. A rate of zero gives 0, as there is nothing to divide
// by.
TEST(FramePeriod, IsOneFrameInNinetyKilohertzTicks) {
  EXPECT_EQ(FramePeriodTicks({25, 1}), 3600);
  EXPECT_EQ(FramePeriodTicks({30000, 1001}), 3003);
  EXPECT_EQ(FramePeriodTicks({24000, 1001}), 3754); // 3753.75
  EXPECT_EQ(FramePeriodTicks({60, 1}), 1500);
  EXPECT_EQ(FramePeriodTicks({0, 1}), 0);
}

} // namespace
} // namespace korvane::codec
