#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace korvane::fuzz {

// A file that lives in memory (memfd), so whole-file targets go through the
// real file layer without touching a disk.
class MemoryFile {
public:
  explicit MemoryFile(const char* name) : m_fd(::memfd_create(name, 0)) { Require(m_fd >= 0, "memfd_create failed"); }
  ~MemoryFile() { ::close(m_fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

  void Fill(const std::uint8_t* data, std::size_t size) {
    Require(::pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size), "cannot fill the input");
  }

  std::vector<std::uint8_t> Contents() const {
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<off_t>(size, 0)));
    Require(::pread(m_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
            "cannot read the output back");
    return bytes;
  }

private:
  int m_fd;
};

} // namespace korvane::fuzz
