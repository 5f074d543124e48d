#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace korvane::test {

// The threads this process has now, as Linux lists them.
inline std::size_t ThreadsOfThisProcess() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// The threads of this process once those joined have left its list: Linux
// lets a join return a moment before it takes the thread off. Waits up to two
// seconds for the count to come down to expected.
inline std::size_t ThreadsOnceSettled(std::size_t expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t count = ThreadsOfThisProcess();
  while (count > expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = ThreadsOfThisProcess();
  }
  return count;
}

} // namespace korvane::test
