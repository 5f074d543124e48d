/*
 * Builds small MPEG-2 video units and an MP2 audio frame byte by byte as test input. CodedPicture
 * joins the single units in stream order; slices and audio carry filler after their headers, so
 * they suit code that cuts streams rather than decodes them.
 */
#include "support/elementary_builder.h"

namespace korvane::test {

// The sizes are packed as 12 bits each: 0x2D0 and 0x240 give 2D 02 40. The frame rate code must
// stay below 16 or it spills into the aspect ratio.
Bytes SequenceHeaderCode(std::uint8_t frameRateCode) {
  // 720x576, aspect_ratio_information 2 (4:3), bit_rate_value 0x3FFFF, marker,
  // vbv_buffer_size, no quantiser matrices.
  return {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, static_cast<std::uint8_t>(0x20 | frameRateCode),
          0xFF, 0xFF, 0xE0, 0x18};
}

Bytes SequenceExtensionCode() { return {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}; }

Bytes GroupOfPicturesCode(bool closedGop, bool brokenLink) {
  const auto flags = static_cast<std::uint8_t>((closedGop ? 0x40 : 0) | (brokenLink ? 0x20 : 0));
  return {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, flags};
}

// The temporal reference has 10 bits split 8 and 2, so 1024 wraps to 0. Reference 5 with coding
// type 3 gives 01 58.
Bytes PictureCode(std::uint16_t temporalReference, std::uint8_t codingType) {
  return {0x00,
          0x00,
          0x01,
          0x00,
          static_cast<std::uint8_t>(temporalReference >> 2),
          static_cast<std::uint8_t>(((temporalReference & 0x03) << 6) | (codingType << 3)),
          0xFF,
          0xF8};
}

Bytes PictureCodingExtensionCode(std::uint8_t structure) {
  return {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, static_cast<std::uint8_t>(0xF0 | structure), 0x80, 0x80};
}

Bytes SliceCode(std::size_t n, std::uint8_t fill) {
  Bytes slice(4 + n, fill);
  slice[0] = slice[1] = 0x00;
  slice[2] = slice[3] = 0x01; // slice_start_code 01
  return slice;
}

// Without headers closedGop has no effect, and the picture is 175 bytes long; headers add 30.
Bytes CodedPicture(std::uint16_t temporalReference, std::uint8_t codingType, bool withHeaders, bool closedGop) {
  Bytes picture;
  if (withHeaders)
    picture = Concat({SequenceHeaderCode(), SequenceExtensionCode(), GroupOfPicturesCode(closedGop)});
  // Differs between neighbouring pictures, so mixed-up slices show.
  const auto fill = static_cast<std::uint8_t>(0x10 + temporalReference);
  return Concat({picture, PictureCode(temporalReference, codingType), PictureCodingExtensionCode(3),
                 SliceCode(100, fill), SliceCode(50, fill)});
}

// The length must agree with the header: 144 * 192000 / 48000 = 576 bytes.
Bytes Mp2Frame(std::uint8_t fill) {
  // syncword, ID 1, layer '10', protection_bit 1; bitrate_index 10 (192 kbit/s),
  // sampling_frequency 01 (48 kHz), no padding; stereo.
  Bytes frame(576, fill);
  frame[0] = 0xFF;
  frame[1] = 0xFD;
  frame[2] = 0xA4;
  frame[3] = 0x00;
  return frame;
}

} // namespace korvane::test
