#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/conversion_host.h"
#include "report/recording_analyzer.h"

namespace korvane::cli {

// Follows a conversion's run with an analysis of the recording, packet by
// packet as the run reads them, for the end of its result line. The line tells
// the duration and the damage, not the pictures, so the video is read only as
// far as its format (its frame rate ends the duration).
class RecordingFindings final : public RunObserver {
public:
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override {
    m_analyzer.Packet(packet, length, offset);
  }
  void InputEnded(const InputEnd& end) override { m_analyzer.InputEnded(end); }

  // "4.010 s", or "4.010 s; damage: 2 incomplete audio PES packets (filled up
  // with zeros)". Where reading stopped and a cut tail the result line says
  // itself.
  // mendedDuration, where a clock jump was closed, stands for the duration the
  // raw time stamps give.
  std::string Text(std::optional<std::int64_t> mendedDuration = std::nullopt) const;

private:
  report::RecordingAnalyzer m_analyzer{report::VideoScan::FormatOnly};
};

} // namespace korvane::cli
