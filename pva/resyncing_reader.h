#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pva/pva_packet.h"

namespace korvane {

class File;

// Reads PVA packets and steps over damage: a header that cannot be trusted
// (header_check.h) where the packet before ends is not taken; the reader
// searches on for a valid header followed by another one, or by the end of
// the file, and steps over the bytes between. Nothing after a damaged stretch
// is lost. A packet whose payload the end of the file cuts short is handed on
// with what arrived, its payloadLength rewritten to that count.
//
// Every byte passes through a window of its own, a few packets long: memory
// does not grow with the input.
class ResyncingPacketReader {
public:
  struct Result {
    bool packet = false;           // false: the input has ended
    std::uint8_t* bytes = nullptr; // the packet, valid until the next call
    std::size_t length = 0;        // header and the payload bytes that arrived
    std::uint64_t offset = 0;      // of the packet in the input
    bool cutShort = false;         // the end of the file cut its payload
    // Bytes stepped over in front of the packet (or of the end), and where
    // they began.
    std::uint64_t skipped = 0;
    std::uint64_t skippedAt = 0;
  };

  explicit ResyncingPacketReader(File& input) : m_input(input) {}

  Result Next();
  // Bytes taken from the input so far.
  std::uint64_t Consumed() const { return m_base + m_position; }

private:
  bool Have(std::size_t count);
  void Skip(Result& result, std::size_t count);

  File& m_input;
  std::array<std::uint8_t, 4 * PVA_MAX_PACKET_SIZE> m_window{};
  std::size_t m_position = 0; // in the window
  std::size_t m_fill = 0;
  std::uint64_t m_base = 0; // offset in the input of m_window[0]
  bool m_ended = false;     // the input has no more bytes
};

} // namespace korvane
