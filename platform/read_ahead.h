#pragma once

#include <cstddef>
#include <thread>

#include "platform/block_ring.h"

namespace korvane {

// Reads a regular file ahead of the run, on a thread of its own, into a ring
// of blocks: the next blocks are read while the run converts the current one.
// The thread reads until the file ends, a read fails or the run stops.
class ReadAhead {
public:
  ReadAhead(int fd, std::size_t blockCount, std::size_t blockSize) : m_fd(fd), m_ring(blockCount, blockSize) {}
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading from the descriptor's current offset; false when no thread
  // could be made (nothing has been read then).
  bool Start();

  // The next block in file order, giving the one before back. Its size falls
  // short of the block size only where the file ended; error is set, with no
  // bytes, where a read failed. After either the thread has ended, and
  // reading goes on (or is tried again) by the caller.
  BlockRing::Filled Next();
  bool Ended() const noexcept { return m_ended; }

  // Ends the thread (a read under way is finished first); the descriptor
  // stays open.
  void Stop() noexcept;

private:
  void Fill();

  int m_fd;
  BlockRing m_ring;
  std::thread m_thread;
  bool m_holding = false; // the caller has a block of the ring
  bool m_ended = false;   // the last block has been handed out
};

} // namespace korvane
