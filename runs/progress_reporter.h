#pragma once

#include <cstdint>

#include "runs/run_host.h"

namespace korvane {

// Moves the progress bar as the input is consumed: the integer percentage of
// bytes read, pushed to the host only when it changes.
class ProgressReporter {
public:
  ProgressReporter(RunHost& host, std::uint64_t fileLength) : m_host(host), m_fileLength(fileLength) {}

  void Start();
  void Advance(std::uint64_t bytes);

  // Truncated toward zero from the double quotient, as 29 of 100 bytes gives 28.
  static int Position(std::uint64_t consumed, std::uint64_t fileLength);

private:
  RunHost& m_host;
  std::uint64_t m_fileLength;
  std::uint64_t m_consumed = 0;
  int m_shown = -1;
};

} // namespace korvane
