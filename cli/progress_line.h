#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::cli {

struct ProgressSnapshot {
  std::string_view name;
  std::uint64_t done = 0;
  std::uint64_t total = 0; // 0: not known (a stream): bytes done instead of a percentage
  double seconds = 0;      // since the input was started
};

// The progress line for a terminal of the given width, at most columns - 1
// characters (the last column would wrap on some terminals):
//   rec.pva [##########..........]  50%  812.3 MB/s  0:01 left
//   standard input  1234.5 MB  812.3 MB/s
// What does not fit goes, in this order: the time left, the speed, the bar;
// a long name is shortened from its front.
std::string LayoutProgressLine(const ProgressSnapshot& snapshot, std::size_t columns);

} // namespace korvane::cli
