// Skipped P-pictures read back with the video header parsers, and small ones
// bit for bit. That decoders take them as the picture before them is checked
// by ffmpeg in tests/fillers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/coding_extensions.h"
#include "codec/skipped_picture.h"
#include "codec/video_header.h"
#include "support/pva_builder.h"

namespace korvane::codec {
namespace {

using test::Bytes;

constexpr std::uint8_t kUntouched = 0xEE;

struct StartCodeAt {
  std::size_t behind; // the first byte behind the start code
  std::uint8_t code;
};

// Every 00 00 01 in the bytes: in a picture nothing but its own start codes.
std::vector<StartCodeAt> StartCodes(const Bytes& bytes) {
  std::vector<StartCodeAt> codes;
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
      codes.push_back({i + 4, bytes[i + 3]});
  return codes;
}

Bytes Write(const SkippedPictureSequence& sequence, const SkippedPictureCoding& coding, std::uint16_t temporalReference,
            SkippedPictureKind kind = SkippedPictureKind::RepeatsLast) {
  const std::size_t length = SkippedPictureLength(sequence, kind);
  Bytes buffer(length + 4, kUntouched);
  EXPECT_EQ(WriteSkippedPicture(sequence, coding, temporalReference, buffer, kind), length);
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(length), buffer.end(),
                          [](std::uint8_t b) { return b == kUntouched; }));
  buffer.resize(length);
  return buffer;
}

struct PictureCase {
  const char* name;
  SkippedPictureSequence sequence;
  SkippedPictureCoding coding;
  unsigned rows; // macroblock rows, one slice each
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class SkippedPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SkippedPictureTest, ReadsBackAsAFramePWithOneSlicePerRow) {
  const PictureCase& c = GetParam();
  const std::uint16_t temporalReference = 517;
  const Bytes picture = Write(c.sequence, c.coding, temporalReference);
  const std::vector<StartCodeAt> codes = StartCodes(picture);
  const std::size_t slicesFrom = c.sequence.mpeg2 ? 2 : 1;
  ASSERT_EQ(codes.size(), slicesFrom + c.rows);

  ASSERT_EQ(codes[0].code, kPictureStartCode);
  EXPECT_EQ(codes[0].behind, 4u) << "the picture begins with its start code";
  const auto header = ParsePictureHeader(&picture[codes[0].behind], picture.size() - codes[0].behind);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->temporalReference, temporalReference);
  EXPECT_EQ(header->codingType, kPictureTypeP);
  // vbv_delay 0xFFFF, full_pel_forward_vector '0', forward_f_code '111' (11172-2: '001'), extra_bit_picture '0'
  EXPECT_EQ(picture[5] & 0x07, 0x07);
  EXPECT_EQ(picture[6], 0xFF);
  EXPECT_EQ(picture[7], c.sequence.mpeg2 ? 0xFB : 0xF8);
  EXPECT_EQ(picture[8], 0x80);

  if (c.sequence.mpeg2) {
    ASSERT_EQ(codes[1].code, kExtensionStartCode);
    const std::uint8_t* bytes = &picture[codes[1].behind];
    const std::size_t size = picture.size() - codes[1].behind;
    EXPECT_EQ(ParsePictureStructure(bytes, size), kFramePicture);
    const auto extension = ParsePictureCodingExtension(bytes, size);
    ASSERT_TRUE(extension.has_value());
    EXPECT_EQ(extension->fCode[0][0], 1);
    EXPECT_EQ(extension->fCode[0][1], 1);
    EXPECT_EQ(extension->fCode[1][0], 15);
    EXPECT_EQ(extension->fCode[1][1], 15);
    const bool progressive = c.sequence.progressiveSequence || c.coding.progressiveFrame;
    EXPECT_EQ(extension->topFieldFirst, c.coding.topFieldFirst && !c.sequence.progressiveSequence);
    EXPECT_TRUE(extension->framePredFrameDct);
    EXPECT_FALSE(extension->concealmentMotionVectors);
    EXPECT_EQ(extension->qScaleType, c.coding.qScaleType);
    EXPECT_FALSE(extension->intraVlcFormat);
    EXPECT_EQ(extension->alternateScan, c.coding.alternateScan);
    EXPECT_FALSE(extension->repeatFirstField);
    EXPECT_EQ(extension->chroma420Type, progressive && c.sequence.chromaFormat == 1);
    EXPECT_EQ(extension->progressiveFrame, progressive);
    EXPECT_FALSE(extension->compositeDisplayFlag);
  }

  // The slices, in order, each at its row; beyond 2800 lines with slice_vertical_position_extension.
  const bool extended = c.sequence.verticalSize > 2800;
  for (unsigned row = 0; row < c.rows; ++row) {
    const StartCodeAt& slice = codes[slicesFrom + row];
    ASSERT_GE(slice.code, kFirstSliceStartCode);
    ASSERT_LE(slice.code, kLastSliceStartCode);
    const unsigned extension = extended ? picture[slice.behind] >> 5 : 0;
    EXPECT_EQ((extension << 7) + slice.code - 1, row);
    const unsigned quantiserScaleCode = extended ? picture[slice.behind] & 0x1Fu : picture[slice.behind] >> 3u;
    EXPECT_NE(quantiserScaleCode, 0u) << "row " << row;
  }
}

SkippedPictureSequence Mpeg2(std::uint32_t width, std::uint32_t height, bool progressive = false) {
  return {width, height, true, progressive, 1};
}

constexpr SkippedPictureCoding kTopFieldFirst{true, false, false, false};
constexpr SkippedPictureCoding kBottomFieldFirst{false, true, true, false};
constexpr SkippedPictureCoding kProgressiveFrame{false, false, false, true};

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedPictureTest,
    ::testing::Values(PictureCase{"Pal", Mpeg2(720, 576), kTopFieldFirst, 36},
                      PictureCase{"PalBottomFieldFirst", Mpeg2(720, 576), kBottomFieldFirst, 36},
                      PictureCase{"Ntsc", Mpeg2(720, 480), kBottomFieldFirst, 30},
                      PictureCase{"Width704", Mpeg2(704, 576), kProgressiveFrame, 36},
                      PictureCase{"Width544", Mpeg2(544, 576), kTopFieldFirst, 36},
                      PictureCase{"Width480", Mpeg2(480, 576), kTopFieldFirst, 36},
                      PictureCase{"Cif", Mpeg2(352, 288, true), kProgressiveFrame, 18},
                      PictureCase{"Hd1920x1088", Mpeg2(1920, 1088, true), kProgressiveFrame, 68},
                      PictureCase{"Hd1440x1080Interlaced", Mpeg2(1440, 1080), kTopFieldFirst, 68},
                      // 63 rows cover 1008 lines, but an interlaced frame has as many in each field.
                      PictureCase{"Lines1008Progressive", Mpeg2(720, 1008, true), kProgressiveFrame, 63},
                      PictureCase{"Lines1008Interlaced", Mpeg2(720, 1008), kTopFieldFirst, 64},
                      // A progressive sequence has no field order: top_field_first 0, progressive_frame 1.
                      PictureCase{"ProgressiveSequenceOverrides", Mpeg2(720, 576, true), kTopFieldFirst, 36},
                      PictureCase{"Chroma422", {720, 576, true, false, 2}, kProgressiveFrame, 36},
                      PictureCase{"Lines2800", Mpeg2(720, 2800, true), kProgressiveFrame, 175},
                      PictureCase{"Lines2880Extended", Mpeg2(720, 2880, true), kProgressiveFrame, 180},
                      PictureCase{"Largest", Mpeg2(16383, 16383), kTopFieldFirst, 1024},
                      PictureCase{"OneMacroblock", Mpeg2(16, 16, true), kProgressiveFrame, 1},
                      PictureCase{"Mpeg1Cif", {352, 288, false, false, 1}, {}, 18},
                      PictureCase{"Mpeg1Largest", {4095, 2800, false, false, 1}, {}, 175}),
    [](const auto& instance) { return instance.param.name; });

// Small pictures bit for bit: the macroblock layer as ISO/IEC 13818-2 Annex B
// codes it, worked out by hand.
TEST(SkippedPicture, CodesTheMacroblocksAsTheVlcTablesSay) {
  const Bytes pictureHeader{0x00, 0x00, 0x01, 0x00, 0x01, 0x57, 0xFF, 0xFB, 0x80}; // temporal_reference 5
  const Bytes extension{0x00, 0x00, 0x01, 0xB5, 0x81, 0x1F, 0xF3, 0x41, 0x80};     // progressive_frame, 4:2:0
  // quantiser_scale_code '00001', extra_bit_slice '0', then per macroblock
  // macroblock_address_increment, macroblock_type '001', motion_code '1' '1'.
  const Bytes threeColumns{0x0A, 0x76, 0x70};            // increments '1' and '011' (2)
  const Bytes oneColumn{0x0A, 0x70};                     // increment '1' alone
  const Bytes thirtyFourColumns{0x0A, 0x70, 0x30, 0x70}; // '1', then 33: '0000 0011 000'
  const Bytes thirtyFiveColumns{0x0A, 0x70, 0x11, 0x38}; // '1', then macroblock_escape and '1'
  const auto slice = [](std::uint8_t row, const Bytes& macroblocks) {
    return test::Concat({{0x00, 0x00, 0x01, row}, macroblocks});
  };
  const SkippedPictureCoding coding = kProgressiveFrame;
  EXPECT_EQ(Write(Mpeg2(48, 32, true), coding, 5),
            test::Concat({pictureHeader, extension, slice(1, threeColumns), slice(2, threeColumns)}));
  EXPECT_EQ(Write(Mpeg2(16, 16, true), coding, 5), test::Concat({pictureHeader, extension, slice(1, oneColumn)}));
  EXPECT_EQ(Write(Mpeg2(544, 16, true), coding, 5),
            test::Concat({pictureHeader, extension, slice(1, thirtyFourColumns)}));
  EXPECT_EQ(Write(Mpeg2(560, 16, true), coding, 5),
            test::Concat({pictureHeader, extension, slice(1, thirtyFiveColumns)}));
  // 11172-2: forward_f_code '001', no extension, the same slices.
  const Bytes mpeg1Header{0x00, 0x00, 0x01, 0x00, 0x01, 0x57, 0xFF, 0xF8, 0x80};
  EXPECT_EQ(Write({48, 32, false, false, 1}, {}, 5),
            test::Concat({mpeg1Header, slice(1, threeColumns), slice(2, threeColumns)}));

  // The B-picture that shows the next anchor: picture_coding_type '011',
  // full_pel_backward_vector '0' and backward_f_code '111' in the header,
  // f_code[0][*] '1111' and f_code[1][*] '0001' in the extension, macroblock_type
  // '010' (macroblock_motion_backward) and backward motion_codes '1' '1'.
  const Bytes bHeader{0x00, 0x00, 0x01, 0x00, 0x01, 0x5F, 0xFF, 0xFB, 0xB8};
  const Bytes bExtension{0x00, 0x00, 0x01, 0xB5, 0x8F, 0xF1, 0x13, 0x41, 0x80};
  const Bytes bThreeColumns{0x0A, 0xB6, 0xB0};
  EXPECT_EQ(Write(Mpeg2(48, 32, true), coding, 5, SkippedPictureKind::ShowsNext),
            test::Concat({bHeader, bExtension, slice(1, bThreeColumns), slice(2, bThreeColumns)}));
}

// Every width up to 256 macroblocks, so every macroblock_address_increment
// and every run of macroblock_escape codes up to seven, in pictures with and
// without slice_vertical_position_extension: the length written is the length
// measured, and the only start codes are the picture's own.
TEST(SkippedPicture, HoldsNoStartCodeButItsOwnAtAnyWidth) {
  for (const std::uint32_t height : {16u, 2816u}) {
    for (std::uint32_t width = 1; width <= 4096; width += 15) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      const Bytes picture = Write(Mpeg2(width, height, true), kProgressiveFrame, 0);
      const std::vector<StartCodeAt> codes = StartCodes(picture);
      ASSERT_EQ(codes.size(), 2 + height / 16);
      for (std::size_t slice = 2; slice < codes.size(); ++slice)
        ASSERT_EQ(codes[slice].code, height > 2800 ? (slice - 2) % 128 + 1 : slice - 1);
    }
  }
}

TEST(SkippedPicture, RefusesWhatItCannotCodeAndWritesNothing) {
  const struct {
    const char* name;
    SkippedPictureSequence sequence;
    std::uint16_t temporalReference;
  } cases[] = {
      {"NoWidth", Mpeg2(0, 576), 0},
      {"NoHeight", Mpeg2(720, 0), 0},
      {"WiderThanTheFields", Mpeg2(16384, 576), 0},
      {"TallerThanTheFields", Mpeg2(720, 16384), 0},
      {"ReservedChromaFormat", {720, 576, true, false, 0}, 0},
      {"ChromaFormatBeyondTwoBits", {720, 576, true, false, 4}, 0},
      {"Mpeg1WiderThan4095", {4096, 576, false, false, 1}, 0},
      {"Mpeg1Beyond2800Lines", {720, 2801, false, false, 1}, 0},
      {"TemporalReferenceBeyond10Bits", Mpeg2(720, 576), 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(1 << 16, kUntouched);
    EXPECT_EQ(WriteSkippedPicture(c.sequence, kTopFieldFirst, c.temporalReference, buffer), 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
  }
  // One byte short of the room it needs.
  const std::size_t length = SkippedPictureLength(Mpeg2(720, 576));
  Bytes buffer(length, kUntouched);
  EXPECT_EQ(WriteSkippedPicture(Mpeg2(720, 576), kTopFieldFirst, 0, std::span<std::uint8_t>(buffer).first(length - 1)),
            0u);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kUntouched; }));
}

// A run of skipped pictures is written once and renumbered: each must be the
// picture written with its own temporal_reference, byte for byte.
TEST(SkippedPicture, RenumberedIsWhatWritingWithThatReferenceGives) {
  for (const SkippedPictureKind kind : {SkippedPictureKind::RepeatsLast, SkippedPictureKind::ShowsNext}) {
    for (const SkippedPictureSequence& sequence :
         {Mpeg2(720, 576), SkippedPictureSequence{352, 288, false, false, 1}}) {
      Bytes picture = Write(sequence, kTopFieldFirst, 0, kind);
      for (const std::uint16_t reference : std::vector<std::uint16_t>{1, 2, 3, 4, 255, 256, 511, 682, 1023, 0}) {
        ASSERT_TRUE(RenumberSkippedPicture(picture, reference));
        ASSERT_EQ(picture, Write(sequence, kTopFieldFirst, reference, kind)) << reference;
      }
    }
  }
  Bytes picture = Write(Mpeg2(720, 576), kTopFieldFirst, 7);
  const Bytes before = picture;
  EXPECT_FALSE(RenumberSkippedPicture(picture, 1024));
  EXPECT_FALSE(RenumberSkippedPicture(std::span<std::uint8_t>(picture).first(5), 3));
  EXPECT_EQ(picture, before);
}

// The extensions of an ffmpeg-encoded interlaced stream (bottom field first,
// q_scale_type 1, alternate_scan 1): the facts a skipped picture copies.
TEST(CodingExtensions, ReadTheFieldsAnEncoderWrote) {
  const Bytes sequenceExtension{0x14, 0x82, 0x00, 0x01, 0x00, 0x00};
  const auto sequence = ParseSequenceCoding(sequenceExtension.data(), sequenceExtension.size());
  ASSERT_TRUE(sequence.has_value());
  EXPECT_FALSE(sequence->progressiveSequence);
  EXPECT_EQ(sequence->chromaFormat, 1);
  // Progressive 4:2:0 (Main profile), and interlaced 4:2:2 (4:2:2 profile).
  const Bytes progressive{0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(ParseSequenceCoding(progressive.data(), progressive.size())->progressiveSequence, true);
  EXPECT_EQ(ParseSequenceCoding(progressive.data(), progressive.size())->chromaFormat, 1);
  const Bytes chroma422{0x18, 0x84, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(ParseSequenceCoding(chroma422.data(), chroma422.size())->progressiveSequence, false);
  EXPECT_EQ(ParseSequenceCoding(chroma422.data(), chroma422.size())->chromaFormat, 2);

  const Bytes pPicture{0x82, 0x21, 0x13, 0x14, 0x00};
  const auto p = ParsePictureCodingExtension(pPicture.data(), pPicture.size());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->fCode[0][0], 2);
  EXPECT_EQ(p->fCode[0][1], 2);
  EXPECT_EQ(p->fCode[1][0], 1);
  EXPECT_EQ(p->fCode[1][1], 1);
  EXPECT_EQ(p->pictureStructure, kFramePicture);
  EXPECT_FALSE(p->topFieldFirst);
  EXPECT_FALSE(p->framePredFrameDct);
  EXPECT_TRUE(p->qScaleType);
  EXPECT_TRUE(p->alternateScan);
  EXPECT_FALSE(p->progressiveFrame);
  const SkippedPictureCoding copied = SkippedPictureCodingOf(*p);
  EXPECT_FALSE(copied.topFieldFirst);
  EXPECT_TRUE(copied.qScaleType);
  EXPECT_TRUE(copied.alternateScan);
  EXPECT_FALSE(copied.progressiveFrame);

  // A frame coded as two field pictures: the first field's picture_structure gives the order.
  const Bytes bottomFieldFirst{0x82, 0x21, 0x12, 0x14, 0x00}; // picture_structure '10', top_field_first 0
  const Bytes topFieldFirst{0x82, 0x21, 0x11, 0x14, 0x00};    // '01'
  EXPECT_FALSE(SkippedPictureCodingOf(*ParsePictureCodingExtension(bottomFieldFirst.data(), bottomFieldFirst.size()))
                   .topFieldFirst);
  EXPECT_TRUE(
      SkippedPictureCodingOf(*ParsePictureCodingExtension(topFieldFirst.data(), topFieldFirst.size())).topFieldFirst);

  // A top-field-first progressive frame with every flag set that a skipped picture has clear.
  const Bytes flags{0x81, 0x1F, 0xF3, 0xEF, 0xC0};
  const auto all = ParsePictureCodingExtension(flags.data(), flags.size());
  ASSERT_TRUE(all.has_value());
  EXPECT_TRUE(all->topFieldFirst && all->framePredFrameDct && all->concealmentMotionVectors && !all->qScaleType &&
              all->intraVlcFormat && all->alternateScan && all->repeatFirstField && all->chroma420Type &&
              all->progressiveFrame && all->compositeDisplayFlag);

  EXPECT_FALSE(ParsePictureCodingExtension(pPicture.data(), 4).has_value()) << "too few bytes";
  EXPECT_FALSE(ParsePictureCodingExtension(sequenceExtension.data(), sequenceExtension.size()).has_value());
  EXPECT_FALSE(ParseSequenceCoding(pPicture.data(), pPicture.size()).has_value());
}

TEST(SkippedPicture, TakesTheSequenceFromItsHeaders) {
  const VideoFormat format = DescribeVideo(SequenceHeader{1440, 1080, 3, 3, 0x3FFFF}, SequenceExtension{});
  const SkippedPictureSequence sequence = SkippedPictureSequenceOf(format, SequenceCoding{true, 2});
  EXPECT_EQ(sequence.horizontalSize, 1440u);
  EXPECT_EQ(sequence.verticalSize, 1080u);
  EXPECT_TRUE(sequence.mpeg2);
  EXPECT_TRUE(sequence.progressiveSequence);
  EXPECT_EQ(sequence.chromaFormat, 2);
  const VideoFormat mpeg1 = DescribeVideo(SequenceHeader{352, 288, 8, 3, 1000}, std::nullopt);
  EXPECT_FALSE(SkippedPictureSequenceOf(mpeg1, std::nullopt).mpeg2);
}

} // namespace
} // namespace korvane::codec
