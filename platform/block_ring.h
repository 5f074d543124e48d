#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/page_aligned_block.h"

namespace korvane {

// A fixed set of equal blocks passed in order from one thread (the producer,
// who fills them) to one other (the consumer, who empties them), and back.
// Each side holds at most one block at a time; a side that finds none ready
// waits. The memory is taken once, when the ring is made.
class BlockRing {
public:
  // A filled block as the consumer sees it: size bytes.
  struct Filled {
    unsigned char* bytes;
    std::size_t size;
  };

  BlockRing(std::size_t blockCount, std::size_t blockSize);
  BlockRing(const BlockRing&) = delete;
  BlockRing& operator=(const BlockRing&) = delete;

  // Producer: the next free block, waiting for the consumer to give one back;
  // nullptr once the ring is abandoned.
  unsigned char* AcquireFree();
  // Producer: hands the block acquired on, with size bytes filled.
  void Publish(std::size_t size);
  // Producer: nothing follows the blocks published so far.
  void EndPublishing();

  // Consumer: the next filled block, in the order published, waiting for the
  // producer; nothing once publishing has ended and every block was taken, or
  // once the ring is abandoned.
  std::optional<Filled> AcquireFilled();
  // Consumer: gives the block acquired back to the producer.
  void Release();

  // Either side: stops the ring; blocks still in it are dropped, and any wait
  // on the other side ends.
  void Abandon();

private:
  unsigned char* Slot(std::uint64_t index) noexcept { return m_memory.get() + (index % m_count) * m_blockSize; }

  const std::size_t m_count;
  const std::size_t m_blockSize;
  // A side that waits is woken only once this many blocks are ready for it,
  // so each wake-up does several blocks' work: a thread switch costs about as
  // much as copying a block.
  const std::size_t m_wakeAfter;
  PageAlignedBlock m_memory;
  std::vector<std::size_t> m_sizes;

  std::mutex m_lock;
  std::condition_variable m_freeBlock;   // the producer waits on it
  std::condition_variable m_filledBlock; // the consumer waits on it
  std::uint64_t m_published = 0;         // blocks handed on by the producer
  std::uint64_t m_taken = 0;             // blocks the consumer has acquired
  std::uint64_t m_released = 0;          // blocks the consumer has given back
  bool m_ended = false;
  bool m_abandoned = false;
};

} // namespace korvane
