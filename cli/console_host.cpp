#include "cli/console_host.h"

namespace korvane::cli {

void ConsoleHost::BeginFile(const std::string& inputPath) { m_input = inputPath; }

void ConsoleHost::EndLine() {
  if (m_lineOpen) {
    std::fputc('\n', m_stream);
    m_lineOpen = false;
  }
}

void ConsoleHost::ShowMessage(std::string_view text) {
  EndLine();
  std::fprintf(m_stream, "%s: %.*s\n", m_input.c_str(), static_cast<int>(text.size()), text.data());
  std::fflush(m_stream);
}

void ConsoleHost::SetProgress(int position) {
  if (!m_drawProgress)
    return;
  constexpr int kWidth = 40;
  const int filled = position * kWidth / 100;
  std::fprintf(m_stream, "\r[%.*s%*s] %3d%% %s", filled, "########################################", kWidth - filled,
               "", position, m_input.c_str());
  std::fflush(m_stream);
  m_lineOpen = true;
}

} // namespace korvane::cli
