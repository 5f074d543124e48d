#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace korvane {

// Memory that the kernel copies to and from the page cache. A block that
// begins on a page boundary is copied at the full speed of the processor's
// string instructions; one that begins a few bytes off, as the heap's large
// allocations do (16 bytes past the page their mapping starts on), takes
// several times as long on some processors (measured: reading a file in the
// page cache into a block 16 bytes off took five times as long as into an
// aligned one).
inline constexpr std::size_t kPageAlignment = 4096;

struct PageAlignedDelete {
  void operator()(unsigned char* bytes) const noexcept { ::operator delete[](bytes, std::align_val_t{kPageAlignment}); }
};

using PageAlignedBlock = std::unique_ptr<unsigned char[], PageAlignedDelete>;

// size bytes, left as they are (not zeroed), their first on a page boundary.
inline PageAlignedBlock AllocatePageAligned(std::size_t size) {
  return PageAlignedBlock(static_cast<unsigned char*>(::operator new[](size, std::align_val_t{kPageAlignment})));
}

} // namespace korvane
