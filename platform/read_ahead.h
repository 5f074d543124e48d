#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>

#include "platform/block_ring.h"

namespace korvane {

// Reads a regular file ahead of the run, on a thread of its own, into a ring
// of blocks: the next blocks are read while the run converts the current one.
// The thread reads until the file ends, a read fails or the run stops.
class ReadAhead {
public:
  ReadAhead(int fd, std::size_t blockCount, std::size_t blockSize)
      : m_fd(fd), m_blockSize(blockSize), m_ring(blockCount, blockSize) {}
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading from the descriptor's current offset; false when no thread
  // could be made (nothing has been read then).
  bool Start();

  // The next block in file order, giving the one before back; its size falls
  // short of the block size only where the file ended. Nothing once the
  // thread has ended: at the end of the file, or where a read failed (error()
  // says why). The descriptor's offset is then where the thread stopped, and
  // reading goes on (or is tried again) by the caller.
  std::optional<BlockRing::Filled> Next();
  // The errno of the failed read that ended the thread, or 0.
  int error() const noexcept { return m_error.load(); }

  // Ends the thread (a read under way is finished first); the descriptor
  // stays open.
  void Stop() noexcept;

private:
  void Fill();

  int m_fd;
  std::size_t m_blockSize;
  BlockRing m_ring;
  std::thread m_thread;
  std::atomic<int> m_error{0};
  bool m_holding = false; // the caller has a block of the ring
};

} // namespace korvane
