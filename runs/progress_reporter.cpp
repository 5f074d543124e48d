#include "runs/progress_reporter.h"

namespace korvane {

int ProgressReporter::Position(std::uint64_t consumed, std::uint64_t fileLength) {
  // The file may grow while it is read (a recording still being written):
  // the bar stops at its end instead of running past it.
  if (fileLength == 0 || consumed >= fileLength)
    return 100;
  return static_cast<int>(static_cast<double>(consumed) / static_cast<double>(fileLength) * 100.0);
}

void ProgressReporter::Start() {
  m_shown = 0;
  m_host.SetProgress(0);
}

void ProgressReporter::Advance(std::uint64_t bytes) {
  m_consumed += bytes;
  const int position = Position(m_consumed, m_fileLength);
  if (position != m_shown) {
    m_shown = position;
    m_host.SetProgress(position);
  }
}

} // namespace korvane
