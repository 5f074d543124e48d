#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

const char* OperationVerb(FileError::Operation operation) {
  switch (operation) {
  case FileError::Operation::Read: return "Reading from";
  case FileError::Operation::Write: return "Writing to";
  case FileError::Operation::Close: return "Closing";
  }
  return "Accessing";
}

std::string ComposeWhat(FileError::Operation operation, const std::string& path, int systemError) {
  return std::string(OperationVerb(operation)) + " \"" + path + "\" failed: " + std::strerror(systemError);
}

} // namespace

FileError::FileError(Operation operation, std::string path, int systemError)
    : std::runtime_error(ComposeWhat(operation, path, systemError)), m_operation(operation), m_path(std::move(path)),
      m_systemError(systemError) {}

std::string DescribeFileError(const FileError& error) { return error.what(); }

File::~File() {
  if (!IsOpen())
    return;
  // Keep what the run handed over before it was left, as an unbuffered file
  // would have; after a failed write nothing more is attempted.
  if (m_writing && !m_failed) {
    try {
      Flush();
    } catch (const FileError&) {
    }
  }
  Discard();
}

void File::Discard() noexcept {
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
  m_block.reset();
  m_blockFill = m_blockPos = 0;
}

bool File::OpenRead(const std::string& path) {
  m_path = path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    m_openError = errno;
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    m_openError = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  m_fd = fd;
  m_writing = false;
  m_failed = false;
  m_block = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
  return true;
}

bool File::CreateWrite(const std::string& path) {
  m_path = path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    m_openError = errno;
    return false;
  }
  m_fd = fd;
  m_writing = true;
  m_failed = false;
  m_block = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
  return true;
}

std::uint64_t File::Length() const {
  struct stat info {};
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || info.st_size < 0)
    return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t File::ReadThrough(unsigned char* destination, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(m_fd, destination + done, count - done);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      m_failed = true;
      throw FileError(FileError::Operation::Read, m_path, errno);
    }
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t File::Read(void* destination, std::size_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    if (m_blockPos == m_blockFill) {
      // Large requests bypass the block; small ones refill it.
      if (count - done >= kBlockSize)
        return done + ReadThrough(out + done, count - done);
      m_blockPos = 0;
      m_blockFill = ReadThrough(m_block.get(), kBlockSize);
      if (m_blockFill == 0)
        break;
    }
    std::size_t take = std::min(count - done, m_blockFill - m_blockPos);
    std::memcpy(out + done, m_block.get() + m_blockPos, take);
    m_blockPos += take;
    done += take;
  }
  return done;
}

void File::WriteThrough(const unsigned char* source, std::size_t count) {
  while (count > 0) {
    ssize_t put = ::write(m_fd, source, count);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      m_failed = true;
      throw FileError(FileError::Operation::Write, m_path, errno);
    }
    if (put == 0) {
      m_failed = true;
      throw FileError(FileError::Operation::Write, m_path, ENOSPC);
    }
    source += put;
    count -= static_cast<std::size_t>(put);
  }
}

void File::Flush() {
  std::size_t pending = m_blockFill;
  m_blockFill = 0;
  WriteThrough(m_block.get(), pending);
}

void File::Write(const void* source, std::size_t count) {
  if (count == 0)
    return;
  const auto* in = static_cast<const unsigned char*>(source);
  if (m_blockFill + count <= kBlockSize) {
    std::memcpy(m_block.get() + m_blockFill, in, count);
    m_blockFill += count;
    return;
  }
  Flush();
  if (count >= kBlockSize) {
    WriteThrough(in, count);
    return;
  }
  std::memcpy(m_block.get(), in, count);
  m_blockFill = count;
}

void File::Close() {
  if (!IsOpen())
    return;
  if (m_writing && !m_failed) {
    try {
      Flush();
    } catch (...) {
      Discard();
      throw;
    }
  }
  int fd = m_fd;
  m_fd = -1;
  m_block.reset();
  m_blockFill = m_blockPos = 0;
  if (::close(fd) != 0 && errno != EINTR)
    throw FileError(FileError::Operation::Close, m_path, errno);
}

void File::Remove() noexcept {
  if (!IsOpen())
    return;
  struct stat info {};
  const bool regular = ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
  Discard();
  if (regular)
    ::unlink(m_path.c_str());
}

bool File::IsSameFileAs(const std::string& otherPath) const {
  struct stat mine {};
  struct stat other {};
  if (m_fd < 0 || ::fstat(m_fd, &mine) != 0 || ::stat(otherPath.c_str(), &other) != 0)
    return false;
  return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

} // namespace korvane
