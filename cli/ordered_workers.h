#pragma once

#include <cstddef>
#include <functional>

namespace korvane::cli {

// What RunInItemOrder does with each item.
struct ItemCalls {
  // Works on one item, on a thread of its own unless only one runs at a time.
  std::function<void(std::size_t item)> work;
  // Takes an item's work back, on the calling thread, in the items' order:
  // each as soon as its own work and that of every item before it is done.
  std::function<void(std::size_t item)> deliver;
  // On the calling thread, a few times a second while it waits and after
  // each delivery; may be empty.
  std::function<void()> tick;
};

// Works on items 0 to count - 1, up to `threads` of them at once, each item
// once, taken in their order. With one thread or one item everything runs on
// the calling thread, one item after the other, as it always has; so it does
// when not a single thread can be started.
//
// Once an interrupt signal has come, it is passed on to every thread still
// at work, so that each one's waits give up as a lone conversion's would.
void RunInItemOrder(std::size_t count, unsigned threads, const ItemCalls& calls);

} // namespace korvane::cli
