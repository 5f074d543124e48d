#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace korvane::test {

// The file layer's writing threads that this process has now, as Linux lists
// them by name ("korvane-write"); threads of the test or of a sanitizer's
// runtime do not count.
inline std::size_t FileThreads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with("korvane-"))
      ++count;
  }
  return count;
}

// Whether this process now has a thread of that name ("korvane-read").
inline bool HasThreadNamed(const std::string& wanted) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == wanted)
      return true;
  }
  return false;
}

// The file threads left once those joined are gone from the list: Linux lets
// a join return a moment before it takes the thread off. Waits up to two
// seconds for them to go.
inline std::size_t FileThreadsOnceSettled() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t count = FileThreads();
  while (count > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = FileThreads();
  }
  return count;
}

} // namespace korvane::test
