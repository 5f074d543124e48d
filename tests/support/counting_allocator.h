#pragma once

#include <cstddef>
#include <cstdlib>
#include <map>

#include "platform/block_allocator.h"

namespace korvane::test {

// Serves blocks from the heap, except the request numbered failAt (0-based),
// and remembers which blocks are out so a test can see each given back once.
class CountingAllocator : public BlockAllocator {
public:
  explicit CountingAllocator(int failAt = -1) : m_failAt(failAt) {}

  unsigned char* Allocate(std::size_t size) override {
    if (m_requests++ == m_failAt)
      return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    m_live[block] = size;
    return block;
  }
  void Release(unsigned char* block) override {
    ++m_releases;
    if (m_live.erase(block) == 1)
      std::free(block);
    else
      ++m_strayReleases;
  }

  int requests() const { return m_requests; }
  int releases() const { return m_releases; }
  int strayReleases() const { return m_strayReleases; }
  std::size_t liveBlocks() const { return m_live.size(); }

private:
  int m_failAt;
  int m_requests = 0;
  int m_releases = 0;
  int m_strayReleases = 0;
  std::map<unsigned char*, std::size_t> m_live;
};

} // namespace korvane::test
