#include "platform/read_ahead.h"

#include "platform/descriptor_transfer.h"
#include "platform/io_thread.h"

namespace korvane {

bool ReadAhead::Start() {
  return StartIoThread(m_thread, "korvane-read", [this] { Fill(); });
}

// On the reading thread. A short block is the end of the file; an empty one
// is not handed on.
void ReadAhead::Fill() {
  for (;;) {
    unsigned char* block = m_ring.AcquireFree();
    if (block == nullptr)
      return;
    int error = 0;
    const std::size_t size = ReadFully(m_fd, block, m_blockSize, error);
    if (error != 0)
      m_error.store(error);
    else if (size > 0)
      m_ring.Publish(size);
    if (error != 0 || size < m_blockSize) {
      m_ring.EndPublishing();
      return;
    }
  }
}

std::optional<BlockRing::Filled> ReadAhead::Next() {
  if (m_holding)
    m_ring.Release();
  const std::optional<BlockRing::Filled> filled = m_ring.AcquireFilled();
  m_holding = filled.has_value();
  return filled;
}

void ReadAhead::Stop() noexcept {
  m_ring.Abandon();
  if (m_thread.joinable())
    m_thread.join();
}

} // namespace korvane
