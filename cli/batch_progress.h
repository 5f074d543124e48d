#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/console.h"
#include "cli/conversion_facts.h"
#include "cli/conversion_host.h"

namespace korvane::cli {

// The one progress line of a batch whose inputs convert at once: how many
// inputs are done of all, and a bar over the bytes of all of them:
//   3/8 done, 1 failed [##########..........]  50%  812.3 MB/s  0:01 left
// When an input's size is not known (a FIFO), bytes done instead of the bar.
//
// The inputs' runs report from their own threads; the line is drawn by the
// thread that owns the console.
class BatchProgress {
public:
  explicit BatchProgress(const std::vector<PlannedInput>& plan);
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Follows the run of the item, on its thread.
  RunObserver& Follower(std::size_t item);
  // The item's conversion is over (or it was refused or skipped).
  void Finished(std::size_t item, const ConversionFacts& facts);

  void Draw(Console& console) const;

private:
  class Item;
  std::uint64_t BytesDone() const;

  std::vector<std::unique_ptr<Item>> m_items;
  std::uint64_t m_total = 0; // 0: the size of some input is not known
  std::atomic<std::size_t> m_finished{0};
  std::atomic<std::size_t> m_failed{0};
  std::chrono::steady_clock::time_point m_start;
};

} // namespace korvane::cli
