// A P- or B-picture of skipped macroblocks (ISO/IEC 13818-2 6.2.3 to 6.2.5,
// 7.6.6; ISO/IEC 11172-2 2.4.2.5 to 2.4.2.7).

#include "codec/skipped_picture.h"

#include <array>

#include "codec/bit_writer.h"

namespace korvane::codec {
namespace {

constexpr std::uint32_t kPictureStartCode32 = 0x00000100;   // picture_start_code
constexpr std::uint32_t kExtensionStartCode32 = 0x000001B5; // extension_start_code
constexpr std::uint32_t kSliceStartCodeBase = 0x00000100;   // slice_start_code 00 00 01 01 to AF
constexpr std::uint8_t kPictureCodingExtensionId = 0x8;     // extension_start_code_identifier '1000'
constexpr std::uint8_t kFrameStructure = 0x3;               // picture_structure '11'
constexpr std::uint8_t kTopField = 0x1;                     // picture_structure '01'
constexpr std::uint8_t kFCodeUnused = 0xF;                  // f_code '1111': a direction no vector takes
constexpr std::uint8_t kSmallestFCode = 1;                  // the range of the zero vectors
constexpr std::uint8_t kChroma420 = 1;
// Any nonzero quantiser_scale_code: no macroblock carries coefficients.
constexpr std::uint8_t kQuantiserScaleCode = 1;

constexpr std::uint32_t kMaxSize = 0x3FFF;          // 12 bits and a 2-bit extension
constexpr std::uint32_t kMaxMpeg1Size = 0xFFF;      // 12 bits
constexpr std::uint32_t kMaxUnextendedLines = 2800; // beyond: slice_vertical_position_extension
constexpr std::uint16_t kMaxTemporalReference = 0x3FF;

constexpr unsigned kMacroblockSize = 16;
constexpr unsigned kLargestIncrement = 33;
constexpr unsigned kSlicePositionBits = 7; // the rows slice_vertical_position counts under its extension

// macroblock_address_increment 1 to 33 (Table B.1): the code and its length.
struct Vlc {
  std::uint16_t code;
  std::uint8_t length;
};
constexpr std::array<Vlc, kLargestIncrement + 1> kAddressIncrement{{
    {0, 0},     {0x1, 1},   {0x3, 3},   {0x2, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},   {0x2, 5},   {0x7, 7},
    {0x6, 7},   {0xB, 8},   {0xA, 8},   {0x9, 8},   {0x8, 8},   {0x7, 8},   {0x6, 8},   {0x17, 10}, {0x16, 10},
    {0x15, 10}, {0x14, 10}, {0x13, 10}, {0x12, 10}, {0x23, 11}, {0x22, 11}, {0x21, 11}, {0x20, 11}, {0x1F, 11},
    {0x1E, 11}, {0x1D, 11}, {0x1C, 11}, {0x1B, 11}, {0x1A, 11}, {0x19, 11}, {0x18, 11},
}};
constexpr Vlc kMacroblockEscape{0x8, 11};         // '0000 0001 000': 33 more
constexpr Vlc kMotionCompensatedNotCoded{0x1, 3}; // macroblock_type '001' in a P-picture (Table B.2)
constexpr Vlc kBackwardNotCoded{0x2, 3};          // macroblock_type '010' in a B-picture (Table B.4)
constexpr Vlc kZeroMotionCode{0x1, 1};            // motion_code 0 (Table B.10)

unsigned MacroblockColumns(const SkippedPictureSequence& sequence) {
  return (sequence.horizontalSize + kMacroblockSize - 1) / kMacroblockSize;
}

// mb_height of a frame picture: in an interlaced 13818-2 sequence a whole
// number of macroblock rows in each field.
unsigned MacroblockRows(const SkippedPictureSequence& sequence) {
  if (sequence.mpeg2 && !sequence.progressiveSequence)
    return 2 * ((sequence.verticalSize + 2 * kMacroblockSize - 1) / (2 * kMacroblockSize));
  return (sequence.verticalSize + kMacroblockSize - 1) / kMacroblockSize;
}

bool Codable(const SkippedPictureSequence& sequence) {
  if (sequence.horizontalSize == 0 || sequence.verticalSize == 0)
    return false;
  if (!sequence.mpeg2)
    return sequence.horizontalSize <= kMaxMpeg1Size && sequence.verticalSize <= kMaxUnextendedLines;
  return sequence.horizontalSize <= kMaxSize && sequence.verticalSize <= kMaxSize && sequence.chromaFormat >= 1 &&
         sequence.chromaFormat <= 3;
}

void Put(BitWriter& bits, Vlc vlc) { bits.Put(vlc.code, vlc.length); }

void WritePictureHeader(BitWriter& bits, const SkippedPictureSequence& sequence, SkippedPictureKind kind,
                        std::uint16_t temporalReference) {
  const bool backward = kind == SkippedPictureKind::ShowsNext;
  // f_codes: '111' in 13818-2, where picture_coding_extension carries them;
  // in 11172-2 the smallest range
  const std::uint8_t fCode = sequence.mpeg2 ? 0x7 : kSmallestFCode;
  bits.Put(kPictureStartCode32, 32);                     // picture_start_code
  bits.Put(temporalReference, 10);                       // temporal_reference
  bits.Put(backward ? kPictureTypeB : kPictureTypeP, 3); // picture_coding_type '010' or '011'
  bits.Put(0xFFFF, 16);                                  // vbv_delay: none stated
  bits.Put(0, 1);                                        // full_pel_forward_vector
  bits.Put(fCode, 3);                                    // forward_f_code
  if (backward) {
    bits.Put(0, 1);     // full_pel_backward_vector
    bits.Put(fCode, 3); // backward_f_code
  }
  bits.Put(0, 1);        // extra_bit_picture
  bits.AlignWithZeros(); // next_start_code
}

void WritePictureCodingExtension(BitWriter& bits, const SkippedPictureSequence& sequence, SkippedPictureKind kind,
                                 const SkippedPictureCoding& coding) {
  const bool backward = kind == SkippedPictureKind::ShowsNext;
  const std::uint8_t forwardFCode = backward ? kFCodeUnused : kSmallestFCode;
  const std::uint8_t backwardFCode = backward ? kSmallestFCode : kFCodeUnused;
  const bool progressiveFrame = coding.progressiveFrame || sequence.progressiveSequence;
  const bool topFieldFirst = coding.topFieldFirst && !sequence.progressiveSequence;
  bits.Put(kExtensionStartCode32, 32);    // extension_start_code
  bits.Put(kPictureCodingExtensionId, 4); // extension_start_code_identifier
  bits.Put(forwardFCode, 4);              // f_code[0][0], forward horizontal
  bits.Put(forwardFCode, 4);              // f_code[0][1], forward vertical
  bits.Put(backwardFCode, 4);             // f_code[1][0], backward horizontal
  bits.Put(backwardFCode, 4);             // f_code[1][1], backward vertical
  bits.Put(0, 2);                         // intra_dc_precision: 8 bits, no intra macroblock
  bits.Put(kFrameStructure, 2);           // picture_structure
  bits.PutFlag(topFieldFirst);            // top_field_first
  bits.Put(1, 1);                         // frame_pred_frame_dct
  bits.Put(0, 1);                         // concealment_motion_vectors
  bits.PutFlag(coding.qScaleType);        // q_scale_type
  bits.Put(0, 1);                         // intra_vlc_format
  bits.PutFlag(coding.alternateScan);     // alternate_scan
  bits.Put(0, 1);                         // repeat_first_field
  // chroma_420_type: progressive_frame in 4:2:0, else 0
  bits.PutFlag(sequence.chromaFormat == kChroma420 && progressiveFrame);
  bits.PutFlag(progressiveFrame); // progressive_frame
  bits.Put(0, 1);                 // composite_display_flag
  bits.AlignWithZeros();          // next_start_code
}

// A macroblock increment columns on from the last one coded (the first of a
// slice counts from the column before the picture), of the type "motion
// compensated, not coded" with a zero motion vector: forward in a P-picture,
// backward in a B-picture. The predictors are zero at that point, at the
// start of a slice and after skipped macroblocks of a P-picture alike (in a
// B-picture skipped macroblocks keep the zero vector), so the motion_code of
// each component is 0.
void WriteZeroVectorMacroblock(BitWriter& bits, SkippedPictureKind kind, unsigned increment) {
  for (; increment > kLargestIncrement; increment -= kLargestIncrement)
    Put(bits, kMacroblockEscape);          // macroblock_escape
  Put(bits, kAddressIncrement[increment]); // macroblock_address_increment
  // macroblock_type: macroblock_motion_forward (P) or macroblock_motion_backward (B), no pattern
  Put(bits, kind == SkippedPictureKind::ShowsNext ? kBackwardNotCoded : kMotionCompensatedNotCoded);
  // no frame_motion_type (frame_pred_frame_dct), no dct_type and no
  // quantiser_scale_code (no coded block), no motion_vertical_field_select (frame prediction)
  Put(bits, kZeroMotionCode); // motion_code[s][0][0] (11172-2: motion_horizontal_*_code)
  Put(bits, kZeroMotionCode); // motion_code[s][0][1] (11172-2: motion_vertical_*_code)
}

void WriteSlice(BitWriter& bits, const SkippedPictureSequence& sequence, SkippedPictureKind kind, unsigned row) {
  const bool extended = sequence.mpeg2 && sequence.verticalSize > kMaxUnextendedLines;
  const unsigned position = extended ? (row & ((1u << kSlicePositionBits) - 1)) + 1 : row + 1;
  bits.Put(kSliceStartCodeBase | position, 32); // slice_start_code: slice_vertical_position
  if (extended)
    bits.Put(row >> kSlicePositionBits, 3); // slice_vertical_position_extension
  bits.Put(kQuantiserScaleCode, 5);         // quantiser_scale_code
  bits.Put(0, 1);                           // extra_bit_slice
  const unsigned columns = MacroblockColumns(sequence);
  WriteZeroVectorMacroblock(bits, kind, 1); // column 0
  if (columns > 1)
    WriteZeroVectorMacroblock(bits, kind, columns - 1); // the last column, those between skipped
  bits.AlignWithZeros();                                // next_start_code
}

void WritePicture(BitWriter& bits, const SkippedPictureSequence& sequence, SkippedPictureKind kind,
                  const SkippedPictureCoding& coding, std::uint16_t temporalReference) {
  WritePictureHeader(bits, sequence, kind, temporalReference);
  if (sequence.mpeg2)
    WritePictureCodingExtension(bits, sequence, kind, coding);
  const unsigned rows = MacroblockRows(sequence);
  for (unsigned row = 0; row < rows; ++row)
    WriteSlice(bits, sequence, kind, row);
}

} // namespace

SkippedPictureSequence SkippedPictureSequenceOf(const VideoFormat& format,
                                                const std::optional<SequenceCoding>& coding) {
  SkippedPictureSequence sequence;
  sequence.horizontalSize = format.width;
  sequence.verticalSize = format.height;
  sequence.mpeg2 = format.mpeg2;
  if (coding) {
    sequence.progressiveSequence = coding->progressiveSequence;
    sequence.chromaFormat = coding->chromaFormat;
  }
  return sequence;
}

SkippedPictureCoding SkippedPictureCodingOf(const PictureCodingExtension& extension) {
  const bool fieldPicture = extension.pictureStructure != kFrameStructure;
  const bool topFieldFirst = fieldPicture ? extension.pictureStructure == kTopField : extension.topFieldFirst;
  return SkippedPictureCoding{topFieldFirst, extension.qScaleType, extension.alternateScan, extension.progressiveFrame};
}

std::size_t SkippedPictureLength(const SkippedPictureSequence& sequence, SkippedPictureKind kind) {
  if (!Codable(sequence))
    return 0;
  BitWriter bits = BitWriter::Counting();
  WritePicture(bits, sequence, kind, SkippedPictureCoding{}, 0);
  return bits.ByteCount();
}

std::size_t WriteSkippedPicture(const SkippedPictureSequence& sequence, const SkippedPictureCoding& coding,
                                std::uint16_t temporalReference, std::span<std::uint8_t> dest,
                                SkippedPictureKind kind) {
  const std::size_t length = SkippedPictureLength(sequence, kind);
  if (length == 0 || temporalReference > kMaxTemporalReference || dest.size() < length)
    return 0;
  BitWriter bits(dest.first(length));
  WritePicture(bits, sequence, kind, coding, temporalReference);
  return bits.Overflowed() ? 0 : bits.ByteCount();
}

bool RenumberSkippedPicture(std::span<std::uint8_t> picture, std::uint16_t temporalReference) {
  // temporal_reference: the 10 bits right after the 32-bit picture_start_code,
  // followed by picture_coding_type's 3 bits and vbv_delay.
  constexpr std::size_t kReferenceByte = 4;
  if (temporalReference > kMaxTemporalReference || picture.size() < kReferenceByte + 2)
    return false;
  picture[kReferenceByte] = static_cast<std::uint8_t>(temporalReference >> 2);
  picture[kReferenceByte + 1] =
      static_cast<std::uint8_t>((picture[kReferenceByte + 1] & 0x3F) | ((temporalReference & 0x3) << 6));
  return true;
}

} // namespace korvane::codec
