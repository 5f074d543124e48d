#include "report/audio_frame_walker.h"

#include <algorithm>
#include <cstring>

namespace korvane::report {
namespace {
constexpr std::uint8_t kSyncByte = 0xFF; // first 8 bits of the syncword
} // namespace

void AudioFrameWalker::Feed(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    if (m_bodyLeft > 0) {
      at += Skip(size - at);
      continue;
    }
    if (m_headerHave == 0 && !m_inStep && !m_candidate) {
      at += Hunt(bytes + at, size - at);
      if (at == size)
        break;
    }
    m_header[m_headerHave++] = bytes[at++];
    if (m_headerHave == m_header.size())
      HeaderComplete();
  }
}

std::size_t AudioFrameWalker::Skip(std::size_t size) {
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(size, m_bodyLeft));
  m_bodyLeft -= count;
  return count;
}

// Bytes up to the next possible syncword.
std::size_t AudioFrameWalker::Hunt(const std::uint8_t* bytes, std::size_t size) {
  const void* sync = std::memchr(bytes, kSyncByte, size);
  return sync ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - bytes) : size;
}

void AudioFrameWalker::HeaderComplete() {
  const std::optional<codec::AudioFrameHeader> header = codec::ParseAudioFrameHeader(m_header.data(), m_header.size());
  if (!Fits(header)) {
    // No frame here: go on looking from the next byte that may begin a syncword.
    m_inStep = false;
    m_candidate.reset();
    const auto* next = std::find(m_header.data() + 1, m_header.data() + m_header.size(), kSyncByte);
    m_headerHave = static_cast<std::size_t>(m_header.data() + m_header.size() - next);
    std::memmove(m_header.data(), next, m_headerHave);
    return;
  }
  if (m_inStep) {
    Count(*header);
  } else if (m_candidate) {
    Count(*m_candidate);
    Count(*header);
    m_candidate.reset();
    m_inStep = true;
  } else {
    m_candidate = header;
  }
  m_headerHave = 0;
  m_bodyLeft = header->frameLength - static_cast<std::uint32_t>(codec::kAudioFrameHeaderBytes);
}

// In step, the stream may change its format at a frame boundary; out of step,
// a header must belong to the stream found so far.
bool AudioFrameWalker::Fits(const std::optional<codec::AudioFrameHeader>& header) const {
  if (!header || header->frameLength <= codec::kAudioFrameHeaderBytes)
    return false;
  if (m_inStep)
    return true;
  if (m_candidate)
    return header->SameStreamAs(*m_candidate);
  return !m_first || header->SameStreamAs(*m_first);
}

void AudioFrameWalker::Count(const codec::AudioFrameHeader& header) {
  if (!m_first)
    m_first = header;
  ++m_frames;
  ++m_sinceMark;
}

void AudioFrameWalker::LoseStep() {
  m_inStep = false;
  m_candidate.reset();
  m_bodyLeft = 0;
  m_headerHave = 0;
}

} // namespace korvane::report
