#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/console.h"
#include "cli/conversion_host.h"

namespace korvane::cli {

// Draws one input's progress line as its packets are read, a few times a
// second at most, fitted to the terminal's width at each redraw.
class ProgressMeter final : public RunObserver {
public:
  // total: the input's size, 0 when it is a stream of unknown length.
  ProgressMeter(Console& console, std::string name, std::uint64_t total);

  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override;

private:
  using Clock = std::chrono::steady_clock;
  void Draw(Clock::time_point now);

  Console& m_console;
  std::string m_name;
  std::uint64_t m_total;
  std::uint64_t m_done = 0;
  unsigned m_packetsSinceLook = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastDraw;
};

} // namespace korvane::cli
