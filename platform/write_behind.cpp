/*
 * Blocks filled by the caller pass through a ring to one thread that writes them to the
 * descriptor; the first error ends it.
 */
#include "platform/write_behind.h"

#include "platform/descriptor_transfer.h"
#include "platform/io_thread.h"

namespace korvane {

bool WriteBehind::Start() {
  return StartIoThread(m_thread, "korvane-write", [this] { Drain(); });
}

// On the writing thread.
void WriteBehind::Drain() {
  while (const std::optional<BlockRing::Filled> block = m_ring.AcquireFilled()) {
    if (const int error = WriteFully(m_fd, block->bytes, block->size); error != 0) {
      // Stored first, so a caller refused a block finds the reason.
      m_error.store(error);
      m_ring.Abandon();
      return;
    }
    m_ring.Release();
  }
}

unsigned char* WriteBehind::FreeBlock() { return m_error.load() != 0 ? nullptr : m_ring.AcquireFree(); }

void WriteBehind::Write(std::size_t size) { m_ring.Publish(size); }

int WriteBehind::Finish() noexcept {
  // Lets the loop in Drain() end, or join() could wait forever; reading the error after the join
  // covers the last block.
  m_ring.EndPublishing();
  if (m_thread.joinable())
    m_thread.join();
  return m_error.load();
}

void WriteBehind::Abandon() noexcept {
  m_ring.Abandon();
  if (m_thread.joinable())
    m_thread.join();
}

} // namespace korvane
