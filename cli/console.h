#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace korvane::cli {

// Standard error as the program's one voice: whole result lines, each written
// with one call, and, on a terminal, a progress line that each result line
// replaces. -q keeps the errors only and draws no progress. Safe to use from
// several threads: each line goes out whole, never inside another.
class Console {
public:
  Console(int fd, bool terminal, bool quiet) : m_fd(fd), m_terminal(terminal), m_quiet(quiet) {}

  bool DrawsProgress() const { return m_terminal && !m_quiet; }
  // The terminal's width now: it may change between two redraws.
  std::size_t Columns() const;
  void ShowProgress(const std::string& line);
  // A line that stays: an error always, anything else unless quiet.
  void Report(const std::string& line, bool isError);

private:
  void Write(const std::string& text);

  int m_fd;
  bool m_terminal;
  bool m_quiet;
  std::mutex m_writing; // guards the writes and m_progressShown
  bool m_progressShown = false;
};

} // namespace korvane::cli
