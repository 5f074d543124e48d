#include "codec/audio_pes_tracker.h"

#include <algorithm>

#include "codec/time_stamp_field.h"

namespace korvane::codec {
namespace {

constexpr std::size_t kPesFixedBytes = 6;         // packet_start_code_prefix, stream_id, PES_packet_length
constexpr std::size_t kPesFlagsBytes = 8;         // ... and the two flag bytes
constexpr std::size_t kPesHeaderBytes = 9;        // ... and PES_header_data_length
constexpr std::size_t kPesWithPtsBytes = 14;      // ... and the 5-byte PTS field
constexpr std::uint8_t kAudioStreamIdBits = 0xC0; // MPEG audio streams 110x xxxx, and above

struct PesStart {
  bool accepted = false;
  std::optional<std::int64_t> pts;
  std::uint32_t total = 0;       // PES_packet_length + 6
  std::uint32_t headerBytes = 0; // in front of the PES packet's payload
};

PesStart ReadPesStart(const std::uint8_t* pes, std::size_t size) {
  PesStart start;
  if (size < kPesFlagsBytes || pes[0] != 0x00 || pes[1] != 0x00 || pes[2] != 0x01 ||
      (pes[3] & kAudioStreamIdBits) != kAudioStreamIdBits)
    return start;
  const bool hasPts = (pes[7] & 0x80) != 0; // PTS_DTS_flags, first bit
  if (hasPts && size < kPesWithPtsBytes)
    return start;
  start.accepted = true;
  if (hasPts)
    start.pts = ReadTimeStampField(pes + kPesHeaderBytes);
  start.total = ((std::uint32_t{pes[4]} << 8) | pes[5]) + static_cast<std::uint32_t>(kPesFixedBytes);
  const std::uint32_t dataLength = size > kPesFlagsBytes ? pes[8] : 0; // PES_header_data_length
  start.headerBytes = static_cast<std::uint32_t>(kPesHeaderBytes) + dataLength;
  return start;
}

} // namespace

AudioPayloadPart AudioPesTracker::Take(const std::uint8_t* payload, std::size_t size, bool startsPes) {
  if (size == 0)
    return {};
  if (!startsPes)
    return m_started ? Place(payload, size) : AudioPayloadPart{};

  const PesStart start = ReadPesStart(payload, size);
  if (!start.accepted || (!start.pts && !m_started))
    return {};
  const bool previousShort = m_remaining > 0;
  if (previousShort)
    ++m_incompletePes;
  m_started = true;
  m_remaining = start.total;
  m_headerLeft = start.headerBytes;
  AudioPayloadPart part = Place(payload, size);
  part.pts = start.pts;
  part.earlierBytesMissing = previousShort;
  return part;
}

// Bytes beyond what the current PES packet lacks belong to none.
AudioPayloadPart AudioPesTracker::Place(const std::uint8_t* payload, std::size_t size) {
  const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(size, m_remaining));
  m_surplusBytes += size - taken;
  m_remaining -= taken;
  const std::uint32_t header = std::min(taken, m_headerLeft);
  m_headerLeft -= header;
  AudioPayloadPart part;
  part.elementary = payload + header;
  part.elementarySize = taken - header;
  return part;
}

void AudioPesTracker::End() {
  if (m_started && m_remaining > 0)
    ++m_incompletePes;
  m_remaining = 0;
}

} // namespace korvane::codec
