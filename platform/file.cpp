#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_transfer.h"
#include "platform/output_descriptor.h"
#include "platform/read_ahead.h"
#include "platform/write_behind.h"

namespace korvane {
namespace {

// Blocks in flight per direction: one in the caller's hands, one in the system
// call, and two so that a waiting side is woken for two blocks at once rather
// than for each.
constexpr std::size_t kWriteBehindBlocks = 4;
constexpr std::size_t kReadAheadBlocks = 4;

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

bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

FileError::FileError(Operation operation, std::string path, int systemError)
    : std::runtime_error(ComposeWhat(operation, path, systemError)), m_operation(operation), m_path(std::move(path)),
      m_systemError(systemError) {}

std::string DescribeFileError(const FileError& error) { return error.what(); }

File::File(IoThreads ioThreads, Reading reading) : m_ioThreads(ioThreads), m_reading(reading) {}

File::~File() {
  if (!IsOpen())
    return;
  // Keep what the run handed over before it was left, as an unbuffered file
  // would have; after a failed write nothing more is attempted.
  if (m_writing && !m_failed) {
    try {
      FinishWriting();
    } catch (const FileError&) {
    }
  }
  Discard();
}

void File::StopThreads() noexcept {
  m_readAhead.reset();
  m_writeBehind.reset();
}

void File::Discard() noexcept {
  StopThreads();
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
  m_ownBlock.reset();
  m_block = nullptr;
  m_blockFill = m_blockPos = 0;
}

void File::Adopt(int fd, bool writing, bool regular) {
  m_fd = fd;
  m_writing = writing;
  m_regular = regular;
  m_failed = false;
  m_ownBlock = AllocatePageAligned(kBlockSize);
  m_block = m_ownBlock.get();
  m_blockFill = m_blockPos = 0;
  // A standard output redirected onto a file may begin anywhere in it.
  AlignBlocksTo(writing && regular ? ::lseek(fd, 0, SEEK_CUR) : 0);
}

bool File::OpenRead(const std::string& path) {
  m_path = path;
  m_adopted = false;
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
  Adopt(fd, false, S_ISREG(info.st_mode));
  return true;
}

bool File::CreateWrite(const std::string& path) {
  m_path = path;
  m_adopted = false;
  const int fd = OpenOutputDescriptor(path);
  if (fd < 0) {
    m_openError = errno;
    return false;
  }
  Adopt(fd, true, IsRegularFile(fd));
  return true;
}

void File::AdoptReading(int fd, const std::string& name) {
  m_path = name;
  m_adopted = true;
  Adopt(fd, false, IsRegularFile(fd));
}

void File::AdoptWriting(int fd, const std::string& name) {
  m_path = name;
  m_adopted = true;
  Adopt(fd, true, IsRegularFile(fd));
}

std::uint64_t File::Length() const {
  struct stat info {};
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || info.st_size < 0)
    return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t File::Read(void* destination, std::size_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    if (m_blockPos == m_blockFill) {
      Refill();
      if (m_blockFill == 0)
        break;
    }
    const std::size_t take = std::min(count - done, m_blockFill - m_blockPos);
    std::memcpy(out + done, m_block + m_blockPos, take);
    m_blockPos += take;
    done += take;
  }
  return done;
}

unsigned char* File::Unread(std::size_t& count) {
  if (m_blockPos == m_blockFill)
    Refill();
  count = m_blockFill - m_blockPos;
  return m_block + m_blockPos;
}

// The next block of the file: from the reading thread while it runs, else
// read here. The thread starts after a first full block, so a file that fits
// one block never gets one. At the end of the file each refill reads here
// again, and so sees what a growing file has added.
void File::Refill() {
  m_blockPos = 0;
  if (m_readAhead && RefillFromReadAhead())
    return;
  m_block = m_ownBlock.get();
  int error = 0;
  m_blockFill = ReadFully(m_fd, m_block, kBlockSize, error);
  if (error != 0) {
    m_failed = true;
    m_blockFill = 0;
    throw FileError(FileError::Operation::Read, m_path, error);
  }
  if (m_blockFill == kBlockSize && m_reading == Reading::Ahead && m_regular && m_ioThreads == IoThreads::Allowed)
    StartReadAhead();
}

// False once the thread has handed out the last block it read; it has ended
// then, at the end of the file or at a failed read, raised here.
bool File::RefillFromReadAhead() {
  if (const std::optional<BlockRing::Filled> next = m_readAhead->Next()) {
    m_block = next->bytes;
    m_blockFill = next->size;
    return true;
  }
  const int error = m_readAhead->error();
  m_readAhead.reset();
  m_block = m_ownBlock.get();
  m_blockFill = 0;
  if (error != 0) {
    m_failed = true;
    throw FileError(FileError::Operation::Read, m_path, error);
  }
  return false;
}

// Without memory or a thread for it, the file is read here to its end.
void File::StartReadAhead() {
  try {
    auto ahead = std::make_unique<ReadAhead>(m_fd, kReadAheadBlocks, kBlockSize);
    if (ahead->Start())
      m_readAhead = std::move(ahead);
  } catch (const std::bad_alloc&) {
  }
}

void File::Write(const void* source, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(source);
  while (count > 0) {
    if (m_blockFill == m_blockLimit)
      HandOn();
    const std::size_t take = std::min(count, m_blockLimit - m_blockFill);
    std::memcpy(m_block + m_blockFill, in, take);
    m_blockFill += take;
    in += take;
    count -= take;
  }
}

std::int64_t File::SeekWrite(std::int64_t offset, int whence) {
  FinishWriting();
  const std::int64_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  AlignBlocksTo(position);
  return position;
}

// The block written from position on ends where a block of the file ends, so
// that every block after it begins on a page of the page cache: the kernel
// copies a block that begins a few bytes into a page at a fraction of the
// speed on some processors (an MP4 writes its 28-byte file type box before
// its samples; measured: its writing thread took 2.3 times as long).
void File::AlignBlocksTo(std::int64_t position) noexcept {
  m_blockLimit = kBlockSize;
  if (position > 0)
    m_blockLimit -= static_cast<std::size_t>(position) % kBlockSize;
}

// A full block goes to the file: to the writing thread while it runs, else
// written here. The thread starts after the first block, so an output that
// fits one block never gets one.
void File::HandOn() {
  if (!m_writeBehind) {
    Flush();
    if (m_regular && m_ioThreads == IoThreads::Allowed)
      StartWriteBehind();
    return;
  }
  m_writeBehind->Write(m_blockFill);
  m_blockFill = 0;
  m_blockLimit = kBlockSize;
  m_block = m_writeBehind->FreeBlock();
  if (m_block == nullptr)
    RaiseWriteError(m_writeBehind->error());
}

// Without memory or a thread for it, the file is written here to its end.
void File::StartWriteBehind() {
  try {
    auto behind = std::make_unique<WriteBehind>(m_fd, kWriteBehindBlocks, kBlockSize);
    if (!behind->Start())
      return;
    m_block = behind->FreeBlock();
    m_writeBehind = std::move(behind);
  } catch (const std::bad_alloc&) {
  }
}

// Everything handed over reaches the file, or the first failure is raised.
void File::FinishWriting() {
  if (!m_writeBehind) {
    Flush();
    return;
  }
  if (m_blockFill > 0)
    m_writeBehind->Write(m_blockFill);
  m_blockFill = 0;
  const int error = m_writeBehind->Finish();
  m_writeBehind.reset();
  m_block = m_ownBlock.get();
  if (error != 0)
    RaiseWriteError(error);
}

void File::Flush() {
  const std::size_t pending = m_blockFill;
  m_blockFill = 0;
  m_blockLimit = kBlockSize;
  if (const int error = WriteFully(m_fd, m_block, pending); error != 0)
    RaiseWriteError(error);
}

// Nothing more is written after a failure: what the writing thread still held
// is dropped with it, and the file is written here again if asked to go on.
void File::RaiseWriteError(int systemError) {
  m_writeBehind.reset();
  m_block = m_ownBlock.get();
  m_blockFill = 0;
  m_failed = true;
  throw FileError(FileError::Operation::Write, m_path, systemError);
}

void File::Close() {
  if (!IsOpen())
    return;
  if (m_writing && !m_failed) {
    try {
      FinishWriting();
    } catch (...) {
      Discard();
      throw;
    }
  }
  StopThreads();
  int fd = m_fd;
  m_fd = -1;
  m_ownBlock.reset();
  m_block = nullptr;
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
  if (regular && !m_adopted)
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
