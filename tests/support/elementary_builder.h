#pragma once

#include <cstdint>

#include "support/pva_builder.h"

namespace korvane::test {

// Pieces of an ISO/IEC 13818-2 video elementary stream, start codes included.
// 720x576, 4:3, frame_rate_code 3 (25 Hz) unless given.
Bytes SequenceHeaderCode(std::uint8_t frameRateCode = 3);
Bytes SequenceExtensionCode();
Bytes GroupOfPicturesCode(bool closedGop = false, bool brokenLink = false);
Bytes PictureCode(std::uint16_t temporalReference, std::uint8_t codingType);
// picture_coding_extension with picture_structure: 1 top field, 2 bottom field, 3 frame.
Bytes PictureCodingExtensionCode(std::uint8_t structure);
// A slice of n bytes behind its start code, none of them zero.
Bytes SliceCode(std::size_t n, std::uint8_t fill = 0x5A);
// A picture with the headers the type asks for: a sequence header and a GOP
// header in front of an I-picture when withHeaders.
Bytes CodedPicture(std::uint16_t temporalReference, std::uint8_t codingType, bool withHeaders = false,
                   bool closedGop = false);

// A 576-byte MPEG-1 Layer II frame (48 kHz, 192 kbit/s, stereo); its body
// filled with fill.
Bytes Mp2Frame(std::uint8_t fill);
inline constexpr std::int64_t kMp2FrameTicks = 2160; // 1152 samples at 48 kHz

} // namespace korvane::test
