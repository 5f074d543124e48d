/*
 * Passes blocks between two threads by three counters that only grow, guarded by one lock. While
 * each Publish follows an AcquireFree, released <= taken <= published holds, and published is at
 * most the block count ahead of released. A counter modulo the block count picks the slot.
 */
#include "platform/block_ring.h"

namespace korvane {

// The wake threshold is half the blocks, rounded up: 4 blocks give 2, and 1 block gives 1.
BlockRing::BlockRing(std::size_t blockCount, std::size_t blockSize)
    : m_count(blockCount), m_blockSize(blockSize), m_wakeAfter((blockCount + 1) / 2),
      m_memory(AllocatePageAligned(blockCount * blockSize)), m_sizes(blockCount) {}

unsigned char* BlockRing::AcquireFree() {
  std::unique_lock guard(m_lock);
  m_freeBlock.wait(guard, [this] { return m_abandoned || m_published - m_released < m_count; });
  return m_abandoned ? nullptr : Slot(m_published);
}

void BlockRing::Publish(std::size_t size) {
  bool wake = false;
  {
    const std::lock_guard guard(m_lock);
    m_sizes[m_published % m_count] = size;
    ++m_published;
    wake = m_published - m_taken >= m_wakeAfter;
  }
  if (wake)
    m_filledBlock.notify_one();
}

void BlockRing::EndPublishing() {
  {
    const std::lock_guard guard(m_lock);
    m_ended = true;
  }
  // Sent whatever the count, because a last block below the wake threshold would otherwise leave
  // the consumer asleep.
  m_filledBlock.notify_one();
}

std::optional<BlockRing::Filled> BlockRing::AcquireFilled() {
  std::unique_lock guard(m_lock);
  m_filledBlock.wait(guard, [this] { return m_abandoned || m_ended || m_taken < m_published; });
  if (m_abandoned || m_taken == m_published)
    return std::nullopt;
  const std::uint64_t index = m_taken++;
  return Filled{Slot(index), m_sizes[index % m_count]};
}

void BlockRing::Release() {
  bool wake = false;
  {
    const std::lock_guard guard(m_lock);
    m_released = m_taken;
    wake = m_count - (m_published - m_released) >= m_wakeAfter;
  }
  if (wake)
    m_freeBlock.notify_one();
}

void BlockRing::Abandon() {
  {
    const std::lock_guard guard(m_lock);
    m_abandoned = true;
  }
  m_freeBlock.notify_one();
  m_filledBlock.notify_one();
}

} // namespace korvane
