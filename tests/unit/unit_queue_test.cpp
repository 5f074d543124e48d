#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "program_stream/unit_queue.h"

namespace korvane::program_stream {
namespace {

// What one pack may carry, read plainly from the units: the rest of the front
// one and every whole unit behind it up to the first that starts a segment.
std::size_t PlainPendingBeforeSegment(const std::vector<QueuedUnit>& units, std::size_t taken) {
  if (units.empty())
    return 0;
  std::size_t bytes = units.front().size - taken;
  for (std::size_t index = 1; index < units.size() && !units[index].startsSegment; ++index)
    bytes += units[index].size;
  return bytes;
}

// Units of any size, some starting segments (several in a row, the front one
// too), pushed and taken in steps of any size: the count kept as they come
// and leave is the plain one after every step, and the bytes come out as
// they went in.
TEST(UnitQueueTest, PendingBeforeSegmentIsThePlainCountThroughPushesAndTakes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> sizes(1, 3000);
  std::uniform_int_distribution<int> percent(0, 99);
  UnitQueue queue;
  std::vector<QueuedUnit> units; // what the queue should hold
  std::size_t taken = 0;
  std::vector<std::uint8_t> pushed;
  std::vector<std::uint8_t> came;
  std::size_t pending = 0;
  for (int step = 0; step < 4000; ++step) {
    if (percent(random) < 50) {
      std::vector<std::uint8_t> bytes(sizes(random));
      for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
      const QueuedUnit unit{bytes.size(), 0, step, percent(random) < 25};
      queue.Push(bytes, unit.pts, unit.dts, unit.startsSegment);
      units.push_back(unit);
      pushed.insert(pushed.end(), bytes.begin(), bytes.end());
      pending += bytes.size();
    } else if (pending > 0) {
      const std::size_t count = std::min(pending, sizes(random));
      std::vector<std::uint8_t> dest(count);
      queue.Take(dest.data(), count, [](const QueuedUnit&) {});
      came.insert(came.end(), dest.begin(), dest.end());
      pending -= count;
      for (std::size_t left = count; left > 0;) {
        const std::size_t part = std::min(left, units.front().size - taken);
        taken += part;
        left -= part;
        if (taken == units.front().size) {
          units.erase(units.begin());
          taken = 0;
        }
      }
    }
    ASSERT_EQ(queue.UnitCount(), units.size()) << "step " << step;
    ASSERT_EQ(queue.PendingBeforeSegment(), PlainPendingBeforeSegment(units, taken)) << "step " << step;
  }
  EXPECT_TRUE(std::equal(came.begin(), came.end(), pushed.begin()));
}

} // namespace
} // namespace korvane::program_stream
