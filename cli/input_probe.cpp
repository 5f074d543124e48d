/*
 * Reads at most one packet header from an input and turns what it finds, or the error met, into a
 * verdict. A path is opened and examined first, which settles whether it is a regular file or a
 * stream; standard input is taken as a stream without asking. That choice decides how the bytes
 * are read, whether they are kept in the probe and whether the descriptor stays open.
 */
#include "cli/input_probe.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/interrupt.h"
#include "pva/first_bytes.h"
#include "pva/pva_packet.h"

namespace korvane::cli {
namespace {

using Verdict = InputProbe::Verdict;

Verdict VerdictOf(FirstBytes firstBytes) {
  switch (firstBytes) {
  case FirstBytes::Recording: return Verdict::Recording;
  case FirstBytes::Empty: return Verdict::Empty;
  case FirstBytes::CutShort: return Verdict::HeaderOnly;
  case FirstBytes::NotPva: break;
  }
  return Verdict::NotPva;
}

// Reads up to count bytes, fewer only at the end of the input. A signal that
// asks the program to stop ends the wait; other interruptions are retried.
ssize_t ReadHeaderBytes(int fd, std::uint8_t* bytes, std::size_t count, bool atStart) {
  std::size_t done = 0;
  while (done < count) {
    // pread names its own offset and leaves the file position alone; a pipe has no offsets, so a
    // stream takes read, which consumes the bytes.
    const ssize_t got = atStart ? ::pread(fd, bytes + done, count - done, static_cast<off_t>(done))
                                : ::read(fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR && InterruptSignal() == 0)
      continue;
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

void ReadFirstHeader(InputProbe& probe, int fd, bool regularFile) {
  std::uint8_t header[PVA_HEADER_SIZE];
  const ssize_t got = ReadHeaderBytes(fd, header, sizeof header, regularFile);
  if (got < 0) {
    // Taken at once, since a later library call may overwrite errno.
    probe.systemError = errno;
    probe.verdict = errno == EINTR ? Verdict::Interrupted : Verdict::ReadFailed;
    return;
  }
  const auto count = static_cast<std::size_t>(got);
  probe.verdict = VerdictOf(JudgeFirstBytes(header, count));
  if (probe.streamed)
    probe.firstBytes.assign(header, header + count);
}

} // namespace

InputProbe ProbeInputFile(const std::string& path) {
  InputProbe probe;
  // Opening a FIFO waits for its writer; a signal ends that wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // errno holds the reason only when open or fstat failed; a directory opens without an error,
    // so EISDIR is supplied for it.
    probe.systemError = fd < 0 || !S_ISDIR(info.st_mode) ? errno : EISDIR;
    probe.verdict = probe.systemError == EINTR ? Verdict::Interrupted : Verdict::OpenFailed;
    if (fd >= 0)
      ::close(fd);
    return probe;
  }
  probe.streamed = !S_ISREG(info.st_mode);
  probe.length = probe.streamed ? 0 : static_cast<std::uint64_t>(info.st_size);
  ReadFirstHeader(probe, fd, !probe.streamed);
  // Only a stream that holds a recording keeps its descriptor; on every other verdict it is closed
  // here.
  if (probe.streamed && probe.verdict == Verdict::Recording)
    probe.descriptor = fd;
  else
    ::close(fd);
  return probe;
}

InputProbe ProbeStandardInput() {
  InputProbe probe;
  probe.streamed = true;
  ReadFirstHeader(probe, STDIN_FILENO, false);
  probe.descriptor = STDIN_FILENO;
  return probe;
}

} // namespace korvane::cli
