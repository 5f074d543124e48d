#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/page_aligned_block.h"

namespace korvane {

class ReadAhead;
class WriteBehind;

// Whether a file may write behind, or read ahead, on a thread of its own. A
// host that runs as many conversions at once as the machine has cores to spare
// says None: every core is busy converting already, and handing blocks between
// threads would only cost time.
enum class IoThreads { Allowed, None };

// Who reads a file opened for reading. The caller, by default: the system
// reads ahead by itself, and a block read on the thread that converts it is
// still in that core's cache when the conversion looks at it. A run that does
// much work per byte (cutting pictures and audio frames, muxing them into
// Matroska or MPEG-TS) says Ahead: the copy out of the page cache then runs on
// the other core, beside the conversion, rather than before it.
enum class Reading { OnCaller, Ahead };

// A failed read, write or close. It carries what was attempted, on which file,
// and the system's reason, so a front end can say all three in one sentence.
class FileError : public std::runtime_error {
public:
  enum class Operation { Read, Write, Close };

  FileError(Operation operation, std::string path, int systemError);

  Operation operation() const noexcept { return m_operation; }
  const std::string& path() const noexcept { return m_path; }
  int systemError() const noexcept { return m_systemError; }

private:
  Operation m_operation;
  std::string m_path;
  int m_systemError;
};

// The file layer of the conversion runs, over POSIX descriptors.
//
// Opening reports success as its result; reading, writing and closing raise
// FileError. Reads and writes go through large blocks of the object's own so a
// run costs a handful of system calls per megabyte rather than two per packet;
// that is invisible to callers except that a write error may surface at a later
// write or at Close(), which is still before the run reports success.
//
// On a regular file of more than one block the blocks after the first are
// written behind by a thread of the object's own, so the copy out to the
// system, with the page cache it fills, overlaps the conversion. A pipe, a
// FIFO or a device is written by the caller alone: a call there may wait for
// ever, and no thread may be left waiting when the run ends. The thread
// ("korvane-write" in the system's thread lists) ends when the file is closed,
// removed or destroyed; the order of bytes and errors is the same either way.
// With IoThreads::None the caller does all of it.
//
// With Reading::Ahead a regular file of more than one block is read the same
// way, by a thread of its own ("korvane-read") that reads the blocks after the
// first into a ring until the file ends or a read fails; from there on the
// caller reads again, so a file that grows is seen to grow, and a failed read
// raises FileError at the block where it failed, as without the thread.
class File {
public:
  explicit File(IoThreads ioThreads = IoThreads::Allowed, Reading reading = Reading::OnCaller);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading. A directory is not a file and fails.
  bool OpenRead(const std::string& path);
  // Creates the file for writing, emptying it if it exists.
  bool CreateWrite(const std::string& path);
  // Takes over a descriptor its owner opened already (a standard stream) for
  // reading or for writing; name stands for it in errors. The file closes the
  // descriptor, and Remove() never unlinks what the name may mean.
  void AdoptReading(int fd, const std::string& name);
  void AdoptWriting(int fd, const std::string& name);

  bool IsOpen() const noexcept { return m_fd >= 0; }
  // A regular file (not a pipe, a FIFO or a device): one whose reads and
  // writes never wait for another program.
  bool IsRegular() const noexcept { return m_regular; }
  const std::string& path() const noexcept { return m_path; }
  // errno of the last failed open, for front ends that want to say why.
  int openError() const noexcept { return m_openError; }

  // Length in bytes of the open file; the read position does not move.
  std::uint64_t Length() const;

  // Who reads the file from the next block on: a run that learns only once
  // its output is open how busy it will keep its own thread says so then.
  void SetReading(Reading reading) noexcept { m_reading = reading; }

  // Reads up to count bytes; fewer only at the end of the file, 0 there.
  std::size_t Read(void* destination, std::size_t count);
  // The bytes read from the file but not yet handed out, where they lie in the
  // object's own block, without a copy: count of them (at least 1 unless the
  // file has ended; the block is refilled first when it is used up). They may
  // be changed in place and stay valid until the next Read, Unread or Skip.
  unsigned char* Unread(std::size_t& count);
  // Hands out count of the bytes Unread() showed, as Read would have.
  void Skip(std::size_t count) noexcept { m_blockPos += count; }
  // Writes all count bytes or raises. A count of 0 writes nothing.
  void Write(const void* source, std::size_t count);
  // Moves the write position as lseek() does (whence SEEK_SET, SEEK_CUR or
  // SEEK_END) once everything handed over has reached the file, the writing
  // thread's blocks included: the new position, or -1 with errno set (a pipe
  // cannot seek). Raises FileError when writing what was handed over failed.
  // Writing goes on behind again after the next full block. A muxer that
  // fills in sizes at the end seeks a handful of times per file.
  std::int64_t SeekWrite(std::int64_t offset, int whence);
  // Flushes what is buffered and closes; raises when either fails.
  void Close();
  // Gives up an output: closes without flushing and removes the file, if it is
  // a regular file (never a device or a FIFO written in place).
  void Remove() noexcept;

  // Whether this object refers to the same file on disk as the other path.
  bool IsSameFileAs(const std::string& otherPath) const;

  static constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

private:
  void Adopt(int fd, bool writing, bool regular);
  void Refill();
  bool RefillFromReadAhead();
  void StartReadAhead();
  void HandOn();
  void StartWriteBehind();
  void FinishWriting();
  void AlignBlocksTo(std::int64_t position) noexcept;
  void Flush();
  [[noreturn]] void RaiseWriteError(int systemError);
  void StopThreads() noexcept;
  void Discard() noexcept;

  IoThreads m_ioThreads;
  Reading m_reading;
  int m_fd = -1;
  bool m_writing = false;
  bool m_regular = false;
  bool m_failed = false;
  bool m_adopted = false; // the descriptor came from AdoptReading/AdoptWriting
  int m_openError = 0;
  std::string m_path;
  PageAlignedBlock m_ownBlock;           // blocks read or written without a thread
  unsigned char* m_block = nullptr;      // m_ownBlock or a block of the thread's ring
  std::size_t m_blockFill = 0;           // bytes held in m_block (read: valid, write: pending)
  std::size_t m_blockPos = 0;            // read: next byte to hand out
  std::size_t m_blockLimit = kBlockSize; // write: bytes m_block takes before it is handed on
  std::unique_ptr<ReadAhead> m_readAhead;
  std::unique_ptr<WriteBehind> m_writeBehind;
};

// "Writing to "x.mpg" failed: No space left on device"
std::string DescribeFileError(const FileError& error);

} // namespace korvane
