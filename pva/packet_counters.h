#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pva/packet_reader.h"

namespace korvane {

// What a packet's counter (header byte 3) says of the packets of its stream
// before it. The recorder counts each stream's packets on its own, modulo 256.
struct CounterStep {
  enum class Kind {
    First,  // the stream's first packet
    InStep, // one more than the packet before
    Jump,   // packets of the stream are missing in front of this one
    Repeat, // the packet before recorded again, byte for byte: drop it
  };
  Kind kind = Kind::First;
  unsigned lost = 0; // packets missing, for a Jump (1 to 255)
};

// Follows the counters of the video and the audio packets. A packet with the
// counter of the one before but other bytes is no repeat: a Jump of 255 lost
// packets (the counter went all the way round).
//
// To tell a repeat, each stream's last packet is compared with the next one
// where it lies, in the reader's block, without a copy: only when the reader
// is about to overwrite it (BeforeOverwrite, about once per block) is it
// copied, so the comparison stays exact at a fraction of a copy per packet.
class PacketCounters final : public HandedPacketHolder {
public:
  // packet: a whole packet of stream 1 or 2, header first, length bytes. Its
  // bytes must stay as they are until the next BeforeOverwrite.
  CounterStep Take(const std::uint8_t* packet, std::size_t length);
  // The bytes of the packets taken may be overwritten next: each stream's last
  // packet that still lies where it was read is copied.
  void BeforeOverwrite() override;

private:
  struct Stream {
    bool seen = false;
    std::uint8_t counter = 0;
    // The stream's last packet: where it was read, or kept.
    const std::uint8_t* last = nullptr;
    std::size_t length = 0;
    bool inKept = false;            // last points into kept
    std::vector<std::uint8_t> kept; // at most one packet, its room reused
  };

  std::array<Stream, 2> m_streams{};
};

} // namespace korvane
