/*
 * Backs the converter's blocks with malloc and free, through one stateless instance that is made
 * on first use and shared by its callers.
 */
#include "platform/block_allocator.h"

#include <cstdlib>

namespace korvane {
namespace {

class HeapAllocator final : public BlockAllocator {
public:
  unsigned char* Allocate(std::size_t size) override { return static_cast<unsigned char*>(std::malloc(size)); }
  void Release(unsigned char* block) override { std::free(block); }
};

} // namespace

BlockAllocator& BlockAllocator::Heap() {
  static HeapAllocator heap;
  return heap;
}

} // namespace korvane
