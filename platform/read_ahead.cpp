#include "platform/read_ahead.h"

#include "platform/descriptor_transfer.h"
#include "platform/io_thread.h"

namespace korvane {

bool ReadAhead::Start() {
  return StartIoThread(m_thread, "korvane-read", [this] { Fill(); });
}

// On the reading thread.
void ReadAhead::Fill() {
  for (;;) {
    unsigned char* block = m_ring.AcquireFree();
    if (block == nullptr)
      return;
    int error = 0;
    const std::size_t size = ReadFully(m_fd, block, m_ring.blockSize(), error);
    m_ring.Publish(error != 0 ? 0 : size, error);
    if (error != 0 || size < m_ring.blockSize()) {
      m_ring.EndPublishing();
      return;
    }
  }
}

BlockRing::Filled ReadAhead::Next() {
  if (m_holding)
    m_ring.Release();
  m_holding = false;
  const std::optional<BlockRing::Filled> filled = m_ring.AcquireFilled();
  // The thread publishes until a block ends the file or fails, so a block is
  // always there until that one has been handed out.
  if (!filled) {
    m_ended = true;
    return {nullptr, 0, 0};
  }
  m_holding = true;
  m_ended = filled->error != 0 || filled->size < m_ring.blockSize();
  return *filled;
}

void ReadAhead::Stop() noexcept {
  m_ring.Abandon();
  if (m_thread.joinable())
    m_thread.join();
}

} // namespace korvane
