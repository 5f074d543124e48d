#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/video_header.h"

namespace korvane::report {

// How far a video elementary stream is read: to its end, counting the
// pictures, or only until its format is known. Counting means looking at every
// byte for start codes, the larger part of a recording's analysis.
enum class VideoScan { FormatAndPictures, FormatOnly };

// Reads a video elementary stream handed in pieces of any size: finds its
// start codes (also where one straddles two pieces), takes the format from the
// first valid sequence header and what follows it, and counts the pictures.
// Keeps a few bytes of state, whatever the length of the stream.
class VideoStreamScanner {
public:
  explicit VideoStreamScanner(VideoScan scan = VideoScan::FormatAndPictures) : m_scan(scan) {}

  void Feed(const std::uint8_t* bytes, std::size_t size);

  // From the first valid sequence header; nothing before it has been seen.
  std::optional<codec::VideoFormat> Format() const;
  // Picture headers with a valid picture_coding_type; none with FormatOnly.
  std::uint64_t Pictures() const { return m_pictures; }

private:
  enum class Capture { None, SequenceHeader, SequenceExtension, PictureHeader };

  void StartCode(std::uint8_t code);
  void Take(const std::uint8_t* bytes, std::size_t size);
  void Captured();
  std::size_t NextPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) const;
  bool FollowsTwoZeros(const std::uint8_t* bytes, std::size_t at) const;
  void KeepTrailingZeros(const std::uint8_t* bytes, std::size_t size);

  VideoScan m_scan;

  // Start code search across pieces.
  unsigned m_zeros = 0;    // zero bytes that ended the pieces so far, up to 2
  bool m_codeNext = false; // the prefix 00 00 01 ended the last piece

  // The header behind the latest start code, as far as it has arrived.
  Capture m_capture = Capture::None;
  std::size_t m_wanted = 0;
  std::size_t m_have = 0;
  std::array<std::uint8_t, codec::kSequenceHeaderBytes> m_bytes{};

  std::optional<codec::SequenceHeader> m_sequenceHeader;
  std::optional<codec::SequenceExtension> m_sequenceExtension;
  bool m_codecKnown = false; // the start code after the sequence header has told
  std::uint64_t m_pictures = 0;
};

} // namespace korvane::report
