#pragma once

#include <cstdio>
#include <string>

#include "runs/run_host.h"

namespace korvane::cli {

// Shows a run's messages on standard error, each prefixed with the input's
// name, and its progress as a one-line bar when standard error is a terminal.
class ConsoleHost final : public RunHost {
public:
  ConsoleHost(std::FILE* stream, bool drawProgress) : m_stream(stream), m_drawProgress(drawProgress) {}

  void BeginFile(const std::string& inputPath);
  void ShowMessage(std::string_view text) override;
  void SetProgress(int position) override;
  // Ends a progress line that is still open.
  void EndLine();

private:
  std::FILE* m_stream;
  bool m_drawProgress;
  bool m_lineOpen = false;
  std::string m_input;
};

} // namespace korvane::cli
