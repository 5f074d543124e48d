#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codec/coding_extensions.h"
#include "codec/video_header.h"

namespace korvane::codec {

// A coded picture that repeats the last one: a P-picture whose macroblocks are
// all skipped, to fill video time lost from a stream that has no clock of its
// own (an elementary stream), so that the pictures after the gap stay in step
// with the audio.
//
// Each macroblock row is one slice. A slice can neither begin nor end with a
// skipped macroblock, so its first and last macroblocks are coded as "motion
// compensated, not coded" with a zero motion vector, and those between are
// skipped; in a P-picture a skipped macroblock is the macroblock at the same
// place in the last I- or P-picture decoded. The copy is exact: no
// coefficients, no rounding. That reference is the last anchor picture in
// decoding order, so the picture goes where the next I- or P-picture would
// (behind the B-pictures that refer to the last anchor), and the decoder shows
// it right after that anchor.
//
// It is always a frame picture: a frame P-picture takes both fields of its
// reference frame whether that frame was coded as one picture or as two field
// pictures, so field pictures that repeat fields are not needed.

// Which picture a skipped picture repeats: a P-picture repeats the last
// anchor picture decoded, and goes where the next anchor picture would; a
// B-picture with backward prediction shows the next anchor picture (the last
// one decoded) once more before it, and goes among the B-pictures in front of
// that anchor, to stand for one of them that was lost. Its macroblocks are
// coded as "motion compensated backward, not coded" at both ends of each
// slice, with a zero vector, and those between are skipped, which in a
// B-picture keeps the macroblock type and vector of the one before.
enum class SkippedPictureKind { RepeatsLast, ShowsNext };

// What the sequence says of every picture in it.
struct SkippedPictureSequence {
  std::uint32_t horizontalSize = 0; // horizontal_size, with horizontal_size_extension
  std::uint32_t verticalSize = 0;   // vertical_size, with vertical_size_extension
  bool mpeg2 = true;                // ISO/IEC 13818-2 (a sequence_extension); false: 11172-2
  bool progressiveSequence = false; // progressive_sequence (13818-2)
  std::uint8_t chromaFormat = 1;    // chroma_format (13818-2): 1 4:2:0, 2 4:2:2, 3 4:4:4
};

// The facts of the sequence header and, in 13818-2 video, its extension.
SkippedPictureSequence SkippedPictureSequenceOf(const VideoFormat& format, const std::optional<SequenceCoding>& coding);

// The picture_coding_extension fields copied from the pictures around, so that
// the repeated picture is shown as they are. The others are the picture's own:
// picture_structure frame, repeat_first_field 0, frame_pred_frame_dct 1 (no
// frame_motion_type is sent), no concealment_motion_vectors. In a progressive
// sequence progressive_frame is 1 and top_field_first 0, whatever is given.
struct SkippedPictureCoding {
  bool topFieldFirst = true;
  bool qScaleType = false;
  bool alternateScan = false;
  bool progressiveFrame = false;
};

// The facts of the picture_coding_extension of the picture repeated. Of a frame
// coded as two field pictures give the first field's: a field picture has
// top_field_first 0, and its picture_structure says which field comes first.
SkippedPictureCoding SkippedPictureCodingOf(const PictureCodingExtension& extension);

// The length of the coded picture, from picture_start_code to the end of its
// last slice; 0 when it cannot be coded: no size, a size beyond the fields
// (16383, in 11172-2 4095 and 2800 lines, the most its slices can address), a
// reserved chroma_format.
std::size_t SkippedPictureLength(const SkippedPictureSequence& sequence,
                                 SkippedPictureKind kind = SkippedPictureKind::RepeatsLast);

// Writes the picture (picture header, picture_coding_extension in 13818-2
// video, the slices) to dest and answers its length, SkippedPictureLength;
// answers 0 and writes nothing when that is 0, when temporalReference does not
// fit its 10 bits, or when dest is shorter. The picture is byte-aligned and
// holds no start code prefix but its own start codes.
std::size_t WriteSkippedPicture(const SkippedPictureSequence& sequence, const SkippedPictureCoding& coding,
                                std::uint16_t temporalReference, std::span<std::uint8_t> dest,
                                SkippedPictureKind kind = SkippedPictureKind::RepeatsLast);

// Gives a picture that WriteSkippedPicture wrote another temporal_reference:
// the pictures of one sequence, coding and kind differ in that field alone,
// so a run of them is written once and renumbered. Answers false and changes
// nothing when temporalReference does not fit its 10 bits or picture is too
// short to hold the field.
bool RenumberSkippedPicture(std::span<std::uint8_t> picture, std::uint16_t temporalReference);

} // namespace korvane::codec
