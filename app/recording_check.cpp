#include "app/recording_check.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pva/first_bytes.h"
#include "pva/pva_packet.h"

namespace korvane::app {
namespace {

// Up to PVA_HEADER_SIZE bytes from the start of the file; fewer only at its end.
ssize_t ReadHeader(int fd, std::uint8_t* header) {
  std::size_t done = 0;
  while (done < PVA_HEADER_SIZE) {
    const ssize_t got = ::pread(fd, header + done, PVA_HEADER_SIZE - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got < 0 ? -1 : static_cast<ssize_t>(done);
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

} // namespace

RecordingCheck CheckRecording(const std::string& path) {
  // Not opened for reading before it is known to be a regular file: opening a
  // FIFO would wait for its writer, and what a read takes from it is gone.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return RecordingCheck::Unopened;
  if (!S_ISREG(info.st_mode))
    return RecordingCheck::Stream;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return RecordingCheck::Unopened;
  std::uint8_t header[PVA_HEADER_SIZE];
  const ssize_t got = ReadHeader(fd, header);
  ::close(fd);
  // A failed read is the run's to report, with the file layer's words.
  if (got < 0)
    return RecordingCheck::Recording;
  // An empty file, or one shorter than a header, holds no packet.
  return JudgeFirstBytes(header, static_cast<std::size_t>(got)) == FirstBytes::Recording ? RecordingCheck::Recording
                                                                                         : RecordingCheck::NotPva;
}

} // namespace korvane::app
