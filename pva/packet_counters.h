#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
class PacketCounters {
public:
  // packet: a whole packet of stream 1 or 2, header first, length bytes.
  CounterStep Take(const std::uint8_t* packet, std::size_t length);

private:
  struct Stream {
    bool seen = false;
    std::uint8_t counter = 0;
    // The stream's last packet, to tell a repeat: a copy costs a fraction of
    // what any digest of the bytes does, and the comparison is exact.
    std::vector<std::uint8_t> last;
  };

  std::array<Stream, 2> m_streams{};
};

} // namespace korvane
