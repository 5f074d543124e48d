/*
 * Prints a run's messages and a progress bar on one stdio stream, while an analyzer follows the
 * same run's packets to supply the findings. BeginFile comes before each run, since it sets the
 * name shown and starts the analysis afresh.
 */
#include "cli/console_host.h"

#include "cli/report_text.h"

namespace korvane::cli {

void ConsoleHost::BeginFile(const std::string& inputPath) {
  m_input = inputPath;
  m_analyzer = {};
}

void ConsoleHost::PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) {
  m_analyzer.Packet(packet, length, offset);
}

void ConsoleHost::InputEnded(const InputEnd& end) { m_analyzer.InputEnded(end); }

void ConsoleHost::EndLine() {
  if (m_lineOpen) {
    std::fputc('\n', m_stream);
    m_lineOpen = false;
  }
}

void ConsoleHost::ShowMessage(std::string_view text) {
  EndLine();
  std::string findings;
  if (text == "Ready!")
    findings.append(" ").append(ConversionFindings(m_analyzer.Report()));
  // The length goes with the text because a string_view need not end in a null.
  std::fprintf(m_stream, "%s: %.*s%s\n", m_input.c_str(), static_cast<int>(text.size()), text.data(), findings.c_str());
  std::fflush(m_stream);
}

void ConsoleHost::SetProgress(int position) {
  if (!m_drawProgress)
    return;
  constexpr int kWidth = 40;
  // Integer division rounds down: position 99 fills 39 of the 40 cells, 100 all of them.
  const int filled = position * kWidth / 100;
  std::fprintf(m_stream, "\r[%.*s%*s] %3d%% %s", filled, "########################################", kWidth - filled,
               "", position, m_input.c_str());
  std::fflush(m_stream);
  m_lineOpen = true;
}

} // namespace korvane::cli
