#include "report/video_stream_scanner.h"

#include <algorithm>
#include <cstring>

#include "codec/start_code_search.h"

namespace korvane::report {

static_assert(codec::kSequenceHeaderBytes >= codec::kSequenceExtensionBytes &&
              codec::kSequenceHeaderBytes >= codec::kPictureHeaderBytes);

void VideoStreamScanner::Feed(const std::uint8_t* bytes, std::size_t size) {
  if (m_scan == VideoScan::FormatOnly && m_sequenceHeader && m_codecKnown)
    return;
  std::size_t at = 0;
  if (m_codeNext && size > 0) {
    m_codeNext = false;
    StartCode(bytes[0]);
    at = 1;
  }
  while (at < size) {
    const std::size_t prefixEnd = NextPrefixEnd(bytes, size, at);
    const std::size_t end = prefixEnd < size ? prefixEnd + 1 : size;
    Take(bytes + at, end - at);
    if (prefixEnd == size)
      break;
    if (end == size) {
      m_codeNext = true;
      break;
    }
    StartCode(bytes[end]);
    at = end + 1;
  }
  KeepTrailingZeros(bytes, size);
}

// Where the next start code prefix 00 00 01 ends (its 01) at or after from, or
// size. Its zeros may lie before from, even in the pieces before.
std::size_t VideoStreamScanner::NextPrefixEnd(const std::uint8_t* bytes, std::size_t size, std::size_t from) const {
  for (std::size_t at = from; at < std::min<std::size_t>(size, 2); ++at)
    if (bytes[at] == 0x01 && FollowsTwoZeros(bytes, at))
      return at;
  return codec::FindPrefixEnd(bytes, size, std::max<std::size_t>(from, 2));
}

bool VideoStreamScanner::FollowsTwoZeros(const std::uint8_t* bytes, std::size_t at) const {
  if (at >= 2)
    return bytes[at - 1] == 0 && bytes[at - 2] == 0;
  if (at == 1)
    return bytes[0] == 0 && m_zeros >= 1;
  return m_zeros >= 2;
}

void VideoStreamScanner::KeepTrailingZeros(const std::uint8_t* bytes, std::size_t size) {
  if (m_codeNext) {
    m_zeros = 0;
    return;
  }
  for (std::size_t i = size; i > 0 && i + 2 > size; --i) {
    if (bytes[i - 1] != 0) {
      m_zeros = static_cast<unsigned>(size - i);
      return;
    }
  }
  m_zeros = std::min(2u, m_zeros + static_cast<unsigned>(size));
}

void VideoStreamScanner::StartCode(std::uint8_t code) {
  m_capture = Capture::None;
  m_have = 0;
  if (m_sequenceHeader && !m_codecKnown) {
    // In ISO/IEC 13818-2 video a sequence_extension follows the sequence
    // header at once; in ISO/IEC 11172-2 video no extension does.
    if (code == codec::kExtensionStartCode) {
      m_capture = Capture::SequenceExtension;
      m_wanted = codec::kSequenceExtensionBytes;
      return;
    }
    m_codecKnown = true;
  }
  if (code == codec::kSequenceHeaderCode && !m_sequenceHeader) {
    m_capture = Capture::SequenceHeader;
    m_wanted = codec::kSequenceHeaderBytes;
  } else if (code == codec::kPictureStartCode) {
    m_capture = Capture::PictureHeader;
    m_wanted = codec::kPictureHeaderBytes;
  }
}

void VideoStreamScanner::Take(const std::uint8_t* bytes, std::size_t size) {
  if (m_capture == Capture::None)
    return;
  const std::size_t count = std::min(size, m_wanted - m_have);
  std::memcpy(m_bytes.data() + m_have, bytes, count);
  m_have += count;
  if (m_have == m_wanted)
    Captured();
}

void VideoStreamScanner::Captured() {
  switch (m_capture) {
  case Capture::SequenceHeader: m_sequenceHeader = codec::ParseSequenceHeader(m_bytes.data(), m_have); break;
  case Capture::SequenceExtension:
    m_sequenceExtension = codec::ParseSequenceExtension(m_bytes.data(), m_have);
    m_codecKnown = true;
    break;
  case Capture::PictureHeader:
    if (m_scan == VideoScan::FormatAndPictures && codec::ParsePictureCodingType(m_bytes.data(), m_have))
      ++m_pictures;
    break;
  case Capture::None: break;
  }
  m_capture = Capture::None;
}

std::optional<codec::VideoFormat> VideoStreamScanner::Format() const {
  if (!m_sequenceHeader)
    return std::nullopt;
  return codec::DescribeVideo(*m_sequenceHeader, m_sequenceExtension);
}

} // namespace korvane::report
