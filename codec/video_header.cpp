// ISO/IEC 13818-2 (and 11172-2) video headers, read byte by byte.

#include "codec/video_header.h"

#include <array>
#include <cstdio>
#include <numeric>

namespace korvane::codec {
namespace {

constexpr std::uint8_t kSequenceExtensionId = 0x1;      // extension_start_code_identifier '0001'
constexpr std::uint8_t kPictureCodingExtensionId = 0x8; // '1000'
constexpr std::uint32_t kBitRateUnit = 400;             // bit_rate counts 400 bit/s
constexpr std::uint64_t kVariableBitRate = 0x3FFFF;     // bit_rate_value all ones, no extension

// frame_rate_code 1 to 8.
constexpr std::array<FrameRate, 9> kFrameRates{
    {{0, 1}, {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

// ISO/IEC 11172-2 pel_aspect_ratio (pel height / pel width), times 10000,
// for aspect_ratio_information 1 to 14.
constexpr std::array<std::uint32_t, 15> kPelAspectRatios{0,    10000, 6735,  7031,  7615,  8055,  8437, 8935,
                                                         9157, 9815,  10255, 10695, 10950, 11575, 12015};

std::string Ratio(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t divisor = std::gcd(a, b);
  return std::to_string(a / divisor) + ":" + std::to_string(b / divisor);
}

std::string Mpeg2AspectText(const VideoFormat& format) {
  switch (format.aspectRatioInformation) {
  case 1: return Ratio(format.width, format.height); // square samples
  case 2: return "4:3";
  case 3: return "16:9";
  case 4: return "2.21:1";
  default: return "";
  }
}

std::string Mpeg1AspectText(const VideoFormat& format) {
  switch (format.aspectRatioInformation) {
  case 1: return Ratio(format.width, format.height);
  case 3:                // 16:9, 625 lines
  case 6: return "16:9"; // 16:9, 525 lines
  case 8:                // CCIR 601, 625 lines
  case 12: return "4:3"; // CCIR 601, 525 lines
  default: break;
  }
  if (format.aspectRatioInformation >= kPelAspectRatios.size())
    return "";
  const double display = static_cast<double>(format.width) * 10000.0 /
                         (static_cast<double>(format.height) * kPelAspectRatios[format.aspectRatioInformation]);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f:1", display);
  return text;
}

} // namespace

std::optional<SequenceHeader> ParseSequenceHeader(const std::uint8_t* bytes, std::size_t size) {
  if (size < kSequenceHeaderBytes)
    return std::nullopt;
  SequenceHeader header;
  // horizontal_size_value 11-4 / 3-0, vertical_size_value 11-8 / 7-0
  header.horizontalSizeValue = static_cast<std::uint16_t>((bytes[0] << 4) | (bytes[1] >> 4));
  header.verticalSizeValue = static_cast<std::uint16_t>(((bytes[1] & 0x0F) << 8) | bytes[2]);
  // aspect_ratio_information, frame_rate_code
  header.aspectRatioInformation = static_cast<std::uint8_t>(bytes[3] >> 4);
  header.frameRateCode = static_cast<std::uint8_t>(bytes[3] & 0x0F);
  // bit_rate_value 17-10 / 9-2 / 1-0, marker_bit
  header.bitRateValue = (std::uint32_t{bytes[4]} << 10) | (std::uint32_t{bytes[5]} << 2) | (bytes[6] >> 6);
  const bool marker = (bytes[6] & 0x20) != 0;

  const bool forbidden = header.horizontalSizeValue == 0 || header.verticalSizeValue == 0 ||
                         header.aspectRatioInformation == 0 || header.aspectRatioInformation == 0x0F ||
                         header.frameRateCode == 0 || header.frameRateCode >= kFrameRates.size();
  if (forbidden || !marker)
    return std::nullopt;
  return header;
}

std::optional<SequenceExtension> ParseSequenceExtension(const std::uint8_t* bytes, std::size_t size) {
  if (size < kSequenceExtensionBytes || (bytes[0] >> 4) != kSequenceExtensionId)
    return std::nullopt;
  SequenceExtension extension;
  // byte 0: extension_start_code_identifier, profile_and_level_indication 7-4
  // byte 1: profile_and_level_indication 3-0, progressive_sequence, chroma_format, horizontal_size_extension 1
  // byte 2: horizontal_size_extension 0, vertical_size_extension, bit_rate_extension 11-7
  // byte 3: bit_rate_extension 6-0, marker_bit
  // byte 4: vbv_buffer_size_extension
  // byte 5: low_delay, frame_rate_extension_n, frame_rate_extension_d
  extension.horizontalSizeExtension = static_cast<std::uint8_t>(((bytes[1] & 0x01) << 1) | (bytes[2] >> 7));
  extension.verticalSizeExtension = static_cast<std::uint8_t>((bytes[2] >> 5) & 0x03);
  extension.bitRateExtension = static_cast<std::uint16_t>(((bytes[2] & 0x1F) << 7) | (bytes[3] >> 1));
  extension.frameRateExtensionN = static_cast<std::uint8_t>((bytes[5] >> 5) & 0x03);
  extension.frameRateExtensionD = static_cast<std::uint8_t>(bytes[5] & 0x1F);
  if ((bytes[3] & 0x01) == 0) // marker_bit
    return std::nullopt;
  return extension;
}

std::optional<std::uint8_t> ParsePictureCodingType(const std::uint8_t* bytes, std::size_t size) {
  if (size < kPictureHeaderBytes)
    return std::nullopt;
  // temporal_reference 9-2 / 1-0, picture_coding_type, vbv_delay 15-13
  const auto type = static_cast<std::uint8_t>((bytes[1] >> 3) & 0x07);
  if (type < 1 || type > 4)
    return std::nullopt;
  return type;
}

std::optional<PictureHeader> ParsePictureHeader(const std::uint8_t* bytes, std::size_t size) {
  const std::optional<std::uint8_t> type = ParsePictureCodingType(bytes, size);
  if (!type)
    return std::nullopt;
  // temporal_reference 9-2 / 1-0
  return PictureHeader{static_cast<std::uint16_t>((bytes[0] << 2) | (bytes[1] >> 6)), *type};
}

std::optional<GroupOfPicturesHeader> ParseGroupOfPicturesHeader(const std::uint8_t* bytes, std::size_t size) {
  if (size < kGroupOfPicturesHeaderBytes)
    return std::nullopt;
  // time_code: drop_frame_flag, hours, minutes, marker_bit, seconds, pictures
  // (25 bits, bytes 0 to 3 bit 7); then closed_gop (bit 6), broken_link (bit 5)
  if ((bytes[1] & 0x08) == 0) // the marker_bit inside time_code
    return std::nullopt;
  return GroupOfPicturesHeader{(bytes[3] & 0x40) != 0, (bytes[3] & 0x20) != 0};
}

std::optional<std::uint8_t> ParsePictureStructure(const std::uint8_t* bytes, std::size_t size) {
  if (size < kPictureCodingExtensionBytes || (bytes[0] >> 4) != kPictureCodingExtensionId)
    return std::nullopt;
  // byte 0: identifier, f_code[0][0]; byte 1: f_code[0][1], f_code[1][0];
  // byte 2: f_code[1][1], intra_dc_precision (2 bits), picture_structure (2 bits)
  const auto structure = static_cast<std::uint8_t>(bytes[2] & 0x03);
  if (structure == 0)
    return std::nullopt;
  return structure;
}

VideoFormat DescribeVideo(const SequenceHeader& header, const std::optional<SequenceExtension>& extension) {
  VideoFormat format;
  format.mpeg2 = extension.has_value();
  format.width = header.horizontalSizeValue;
  format.height = header.verticalSizeValue;
  format.aspectRatioInformation = header.aspectRatioInformation;
  format.frameRate = kFrameRates[header.frameRateCode];
  std::uint64_t bitRate = header.bitRateValue;
  if (extension) {
    format.width |= std::uint32_t{extension->horizontalSizeExtension} << 12;
    format.height |= std::uint32_t{extension->verticalSizeExtension} << 12;
    bitRate |= std::uint64_t{extension->bitRateExtension} << 18;
    // frame_rate_value = frame_rate_code's rate * (n + 1) / (d + 1)
    format.frameRate.numerator *= extension->frameRateExtensionN + 1u;
    format.frameRate.denominator *= extension->frameRateExtensionD + 1u;
    const std::uint32_t divisor = std::gcd(format.frameRate.numerator, format.frameRate.denominator);
    format.frameRate.numerator /= divisor;
    format.frameRate.denominator /= divisor;
  }
  if (bitRate != kVariableBitRate)
    format.bitRate = bitRate * kBitRateUnit;
  return format;
}

const char* VideoCodecName(const VideoFormat& format) { return format.mpeg2 ? "mpeg2video" : "mpeg1video"; }

std::string AspectRatioText(const VideoFormat& format) {
  return format.mpeg2 ? Mpeg2AspectText(format) : Mpeg1AspectText(format);
}

std::string FrameRateText(FrameRate rate) {
  if (rate.denominator == 1)
    return std::to_string(rate.numerator);
  return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

std::int64_t FramePeriodTicks(FrameRate rate) {
  if (rate.numerator == 0)
    return 0;
  const std::uint64_t ticks = (std::uint64_t{90000} * rate.denominator + rate.numerator / 2) / rate.numerator;
  return static_cast<std::int64_t>(ticks);
}

} // namespace korvane::codec
