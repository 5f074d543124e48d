#pragma once

#include <cstdio>
#include <string>

#include "report/recording_analyzer.h"
#include "runs/run_host.h"

namespace korvane::cli {

// Shows a run's messages on standard error, each prefixed with the input's
// name, and its progress as a one-line bar when standard error is a terminal.
class ConsoleHost final : public RunHost {
public:
  ConsoleHost(std::FILE* stream, bool drawProgress) : m_stream(stream), m_drawProgress(drawProgress) {}

  // A fresh analysis of the recording comes with each file; its findings end
  // the file's "Ready!" line.
  void BeginFile(const std::string& inputPath);
  void ShowMessage(std::string_view text) override;
  void SetProgress(int position) override;
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override;
  void InputEnded(const InputEnd& end) override;
  // Ends a progress line that is still open.
  void EndLine();

private:
  std::FILE* m_stream;
  bool m_drawProgress;
  bool m_lineOpen = false;
  std::string m_input;
  report::RecordingAnalyzer m_analyzer;
};

} // namespace korvane::cli
