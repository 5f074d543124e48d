/*
 * Repeats read and write, which may move fewer bytes than asked, until the count is met, the file
 * ends or a call fails.
 */
#include "platform/descriptor_transfer.h"

#include <cerrno>
#include <unistd.h>

namespace korvane {

std::size_t ReadFully(int fd, unsigned char* destination, std::size_t count, int& error) noexcept {
  error = 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, destination + done, count - done);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      error = errno;
      // Bytes from earlier calls still count: 4096 read before a failing call returns 4096 with
      // error set.
      break;
    }
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

int WriteFully(int fd, const unsigned char* source, std::size_t count) noexcept {
  while (count > 0) {
    const ssize_t put = ::write(fd, source, count);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (put == 0)
      return ENOSPC;
    source += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

} // namespace korvane
