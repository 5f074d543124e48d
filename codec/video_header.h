#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::codec {

// Start codes of an ISO/IEC 13818-2 (and 11172-2) video stream that the report
// reads: the byte behind the start code prefix 00 00 01.
inline constexpr std::uint8_t kPictureStartCode = 0x00;
inline constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
inline constexpr std::uint8_t kExtensionStartCode = 0xB5;
inline constexpr std::uint8_t kSequenceEndCode = 0xB7;
inline constexpr std::uint8_t kGroupStartCode = 0xB8;
// slice_start_code 01 to AF.
inline constexpr std::uint8_t kFirstSliceStartCode = 0x01;
inline constexpr std::uint8_t kLastSliceStartCode = 0xAF;

// sequence_header(), the fields behind sequence_header_code up to the
// marker_bit after bit_rate_value.
struct SequenceHeader {
  std::uint16_t horizontalSizeValue = 0;   // 12 bits
  std::uint16_t verticalSizeValue = 0;     // 12 bits
  std::uint8_t aspectRatioInformation = 0; // 4 bits
  std::uint8_t frameRateCode = 0;          // 4 bits
  std::uint32_t bitRateValue = 0;          // 18 bits, units of 400 bit/s
};
inline constexpr std::size_t kSequenceHeaderBytes = 7;

// sequence_extension(), the fields behind extension_start_code.
struct SequenceExtension {
  std::uint8_t horizontalSizeExtension = 0; // 2 bits
  std::uint8_t verticalSizeExtension = 0;   // 2 bits
  std::uint16_t bitRateExtension = 0;       // 12 bits
  std::uint8_t frameRateExtensionN = 0;     // 2 bits
  std::uint8_t frameRateExtensionD = 0;     // 5 bits
};
inline constexpr std::size_t kSequenceExtensionBytes = 6;

// picture_header(): temporal_reference and picture_coding_type.
inline constexpr std::size_t kPictureHeaderBytes = 2;

inline constexpr std::uint8_t kPictureTypeI = 1;
inline constexpr std::uint8_t kPictureTypeP = 2;
inline constexpr std::uint8_t kPictureTypeB = 3;

struct PictureHeader {
  std::uint16_t temporalReference = 0; // 10 bits, display order within the group of pictures
  std::uint8_t codingType = 0;         // picture_coding_type
};

// group_of_pictures_header(): time_code (25 bits), closed_gop, broken_link.
struct GroupOfPicturesHeader {
  bool closedGop = false;  // its B-pictures refer to no picture before the I-picture
  bool brokenLink = false; // the pictures its first B-pictures refer to are gone
};
inline constexpr std::size_t kGroupOfPicturesHeaderBytes = 4;

// picture_coding_extension(): picture_structure.
inline constexpr std::uint8_t kFramePicture = 3; // '11'; '01' top field, '10' bottom field
inline constexpr std::size_t kPictureCodingExtensionBytes = 3;

// Each parser reads the bytes behind the start code, never more than size of
// them, and answers nothing when they are too few or break the syntax.
std::optional<SequenceHeader> ParseSequenceHeader(const std::uint8_t* bytes, std::size_t size);
// Only a sequence_extension (extension_start_code_identifier '0001') is taken.
std::optional<SequenceExtension> ParseSequenceExtension(const std::uint8_t* bytes, std::size_t size);
// picture_coding_type 1 (I), 2 (P), 3 (B) or 4 (D, ISO/IEC 11172-2 only).
std::optional<std::uint8_t> ParsePictureCodingType(const std::uint8_t* bytes, std::size_t size);
std::optional<PictureHeader> ParsePictureHeader(const std::uint8_t* bytes, std::size_t size);
std::optional<GroupOfPicturesHeader> ParseGroupOfPicturesHeader(const std::uint8_t* bytes, std::size_t size);
// Only a picture_coding_extension (extension_start_code_identifier '1000') is
// taken; answers its picture_structure, never the reserved '00'.
std::optional<std::uint8_t> ParsePictureStructure(const std::uint8_t* bytes, std::size_t size);

struct FrameRate {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
};

// What a sequence header, with its sequence_extension in ISO/IEC 13818-2
// video, says of the picture.
struct VideoFormat {
  bool mpeg2 = false; // a sequence_extension follows the sequence header
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t aspectRatioInformation = 0;
  FrameRate frameRate;
  std::optional<std::uint64_t> bitRate; // bit/s; none when the stream marks it variable
};

VideoFormat DescribeVideo(const SequenceHeader& header, const std::optional<SequenceExtension>& extension);

// "mpeg2video" or "mpeg1video".
const char* VideoCodecName(const VideoFormat& format);
// Display aspect ratio: "4:3", "16:9", "2.21:1", or width:height reduced for
// square samples ("5:4" for 720x576); for ISO/IEC 11172-2 pel aspect ratios
// without a display name, the display ratio as "1.52:1".
std::string AspectRatioText(const VideoFormat& format);
// "25", "30000/1001".
std::string FrameRateText(FrameRate rate);
// Duration of one frame in 90 kHz ticks, rounded; 0 for an unknown rate.
std::int64_t FramePeriodTicks(FrameRate rate);

} // namespace korvane::codec
