/*
 * Puts result lines and a redrawn progress line on one descriptor. ShowProgress and Report pass
 * their text to Write under the mutex, and m_progressShown tells the next result line whether
 * there is a progress line to wipe.
 */
#include "cli/console.h"

#include <cerrno>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace korvane::cli {
namespace {

constexpr std::size_t kDefaultColumns = 80;
// Back to the start of the line, and clear it to its end.
constexpr const char* kClearLine = "\r\x1b[K";

} // namespace

std::size_t Console::Columns() const {
  winsize size{};
  // A width of 0 counts as unknown, so COLUMNS is asked next and the default comes last.
  if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0)
    return static_cast<std::size_t>(std::atoi(columns));
  return kDefaultColumns;
}

void Console::ShowProgress(const std::string& line) {
  if (!DrawsProgress())
    return;
  const std::lock_guard lock(m_writing);
  Write(kClearLine + line);
  m_progressShown = true;
}

void Console::Report(const std::string& line, bool isError) {
  if (m_quiet && !isError)
    return;
  const std::lock_guard lock(m_writing);
  std::string text = m_progressShown ? kClearLine : "";
  m_progressShown = false;
  Write(text + line + "\n");
}

void Console::Write(const std::string& text) {
  const char* bytes = text.data();
  std::size_t count = text.size();
  while (count > 0) {
    const ssize_t put = ::write(m_fd, bytes, count);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return; // nowhere else to say it
    // A write may take only part of the text: when 30 of 100 bytes go out, the loop goes on with
    // the other 70.
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}

} // namespace korvane::cli
