#pragma once

#include <cstddef>

namespace korvane {

// Hands out the converter's work blocks. A failed request answers nullptr and
// raises nothing, so the converter can report the failure itself; tests use a
// failing allocator to reach that path.
class BlockAllocator {
public:
  virtual ~BlockAllocator() = default;
  virtual unsigned char* Allocate(std::size_t size) = 0;
  virtual void Release(unsigned char* block) = 0;

  // The process heap.
  static BlockAllocator& Heap();
};

} // namespace korvane
