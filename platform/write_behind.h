#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "platform/block_ring.h"

namespace korvane {

// Writes a regular file behind the run, on a thread of its own, from a ring of
// blocks: the run fills the next block while the ones before are written.
// After the first failed write nothing more is written; the failure is kept
// for the run to raise.
class WriteBehind {
public:
  WriteBehind(int fd, std::size_t blockCount, std::size_t blockSize) : m_fd(fd), m_ring(blockCount, blockSize) {}
  ~WriteBehind() { Abandon(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // False when no thread could be made.
  bool Start();

  // A block to fill, waiting while every block is still to be written;
  // nullptr once a write has failed.
  unsigned char* FreeBlock();
  // Hands the block taken from FreeBlock() on with size bytes to write.
  void Write(std::size_t size);
  // Writes what was handed on and ends the thread: 0, or the errno of the
  // first failed write.
  int Finish() noexcept;
  // Ends the thread without writing what is still waiting (a write under way
  // is finished first).
  void Abandon() noexcept;

  // The errno of the first failed write, or 0.
  int error() const noexcept { return m_error.load(); }

private:
  void Drain();

  int m_fd;
  BlockRing m_ring;
  std::thread m_thread;
  std::atomic<int> m_error{0};
};

} // namespace korvane
