#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvane::codec {

// What one PVA audio payload brings to the audio stream.
struct AudioPayloadPart {
  std::optional<std::int64_t> pts;          // it begins a PES packet with this PTS
  const std::uint8_t* elementary = nullptr; // audio elementary-stream bytes it carries
  std::size_t elementarySize = 0;
  bool earlierBytesMissing = false; // the PES packet before it was left incomplete
};

// Follows the audio PES packets (ISO/IEC 13818-1) that the PVA audio payloads
// carry, the way the program-stream conversion places them, and counts what it
// has to mend: PES packets that stop short of their PES_packet_length (the
// conversion fills them up with zero bytes) and bytes that belong to no PES
// packet (it drops them).
//
// As in the conversion, audio counts from the first PES packet with a PTS on:
// what comes before it is the tail of a packet whose start the recording missed.
// A payload flagged as a PES start that is no MPEG audio PES header (no 00 00
// 01, a stream_id below 0xC0, or cut before its PTS) is passed over whole.
class AudioPesTracker {
public:
  AudioPayloadPart Take(const std::uint8_t* payload, std::size_t size, bool startsPes);
  // The input has ended: a PES packet still short is incomplete.
  void End();

  std::uint64_t IncompletePes() const { return m_incompletePes; }
  std::uint64_t SurplusBytes() const { return m_surplusBytes; }

private:
  AudioPayloadPart Place(const std::uint8_t* payload, std::size_t size);

  bool m_started = false;         // a PES packet with a PTS has arrived
  std::uint32_t m_remaining = 0;  // bytes the current PES packet still lacks
  std::uint32_t m_headerLeft = 0; // of them, PES header bytes
  std::uint64_t m_incompletePes = 0;
  std::uint64_t m_surplusBytes = 0;
};

} // namespace korvane::codec
