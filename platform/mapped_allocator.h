#pragma once

#include <cstddef>
#include <new>

#include <sys/mman.h>

namespace korvane {

// Memory of its own mapping, taken from the kernel and given back to it
// whole. For a large buffer that lives a short while: given back through
// malloc, a mapping of that size would raise malloc's threshold for mapping
// (glibc's mmap_threshold moves up to the largest block freed), and the
// long-lived tables that grow after it would come from the heap instead, in
// pieces that stay behind as they grow.
template <typename T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <typename U>
  explicit MappedAllocator(const MappedAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    void* mapping = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
      throw std::bad_alloc();
    return static_cast<T*>(mapping);
  }
  void deallocate(T* items, std::size_t count) noexcept { ::munmap(items, count * sizeof(T)); }

  friend bool operator==(const MappedAllocator& /*a*/, const MappedAllocator& /*b*/) noexcept { return true; }
};

} // namespace korvane
