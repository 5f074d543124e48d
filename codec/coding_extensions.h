#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvane::codec {

// The fields of ISO/IEC 13818-2 extensions that say how pictures are coded,
// beside the ones video_header.h reads for the report. Each parser reads the
// bytes behind extension_start_code, never more than size of them, and answers
// nothing when they are too few or hold another extension.

// sequence_extension(): how every picture of the sequence is laid out.
struct SequenceCoding {
  bool progressiveSequence = false; // progressive_sequence
  std::uint8_t chromaFormat = 0;    // chroma_format: 1 4:2:0, 2 4:2:2, 3 4:4:4 ('00' reserved)
};
std::optional<SequenceCoding> ParseSequenceCoding(const std::uint8_t* bytes, std::size_t size);

// picture_coding_extension(), every field up to composite_display_flag.
struct PictureCodingExtension {
  std::uint8_t fCode[2][2] = {}; // f_code[s][t]: s forward 0, backward 1; t horizontal 0, vertical 1
  std::uint8_t intraDcPrecision = 0;
  std::uint8_t pictureStructure = 0; // '01' top field, '10' bottom field, '11' frame
  bool topFieldFirst = false;
  bool framePredFrameDct = false;
  bool concealmentMotionVectors = false;
  bool qScaleType = false;
  bool intraVlcFormat = false;
  bool alternateScan = false;
  bool repeatFirstField = false;
  bool chroma420Type = false;
  bool progressiveFrame = false;
  bool compositeDisplayFlag = false;
};
inline constexpr std::size_t kPictureCodingExtensionFieldBytes = 5; // up to composite_display_flag
std::optional<PictureCodingExtension> ParsePictureCodingExtension(const std::uint8_t* bytes, std::size_t size);

} // namespace korvane::codec
