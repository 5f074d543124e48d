// ISO/IEC 13818-2 sequence_extension() and picture_coding_extension() fields (6.2.2.3, 6.2.3.1).

#include "codec/coding_extensions.h"

namespace korvane::codec {
namespace {

constexpr std::uint8_t kSequenceExtensionId = 0x1;      // extension_start_code_identifier '0001'
constexpr std::uint8_t kPictureCodingExtensionId = 0x8; // '1000'
constexpr std::size_t kSequenceCodingBytes = 2;         // up to chroma_format

bool Bit(std::uint8_t byte, unsigned position) { return ((byte >> position) & 1) != 0; }

} // namespace

std::optional<SequenceCoding> ParseSequenceCoding(const std::uint8_t* bytes, std::size_t size) {
  if (size < kSequenceCodingBytes || (bytes[0] >> 4) != kSequenceExtensionId)
    return std::nullopt;
  // byte 0: extension_start_code_identifier, profile_and_level_indication 7-4
  // byte 1: profile_and_level_indication 3-0, progressive_sequence, chroma_format, horizontal_size_extension 1
  return SequenceCoding{Bit(bytes[1], 3), static_cast<std::uint8_t>((bytes[1] >> 1) & 0x3)};
}

std::optional<PictureCodingExtension> ParsePictureCodingExtension(const std::uint8_t* bytes, std::size_t size) {
  if (size < kPictureCodingExtensionFieldBytes || (bytes[0] >> 4) != kPictureCodingExtensionId)
    return std::nullopt;
  PictureCodingExtension extension;
  extension.fCode[0][0] = bytes[0] & 0x0F; // byte 0: identifier, f_code[0][0]
  extension.fCode[0][1] = bytes[1] >> 4;   // byte 1: f_code[0][1], f_code[1][0]
  extension.fCode[1][0] = bytes[1] & 0x0F;
  extension.fCode[1][1] = bytes[2] >> 4; // byte 2: f_code[1][1], intra_dc_precision, picture_structure
  extension.intraDcPrecision = (bytes[2] >> 2) & 0x3;
  extension.pictureStructure = bytes[2] & 0x3;
  // byte 3: top_field_first, frame_pred_frame_dct, concealment_motion_vectors,
  // q_scale_type, intra_vlc_format, alternate_scan, repeat_first_field, chroma_420_type
  extension.topFieldFirst = Bit(bytes[3], 7);
  extension.framePredFrameDct = Bit(bytes[3], 6);
  extension.concealmentMotionVectors = Bit(bytes[3], 5);
  extension.qScaleType = Bit(bytes[3], 4);
  extension.intraVlcFormat = Bit(bytes[3], 3);
  extension.alternateScan = Bit(bytes[3], 2);
  extension.repeatFirstField = Bit(bytes[3], 1);
  extension.chroma420Type = Bit(bytes[3], 0);
  // byte 4: progressive_frame, composite_display_flag, then v_axis and the rest when that is set
  extension.progressiveFrame = Bit(bytes[4], 7);
  extension.compositeDisplayFlag = Bit(bytes[4], 6);
  return extension;
}

} // namespace korvane::codec
