/*
 * Replaces write(), read() and close() for the whole program and bends their results for one
 * chosen file. An object of the class arms a single shared State, the three functions consult it
 * under its lock on every call, and the destructor disarms it. The real work goes through
 * syscall(), since calling the functions by name would lead straight back here.
 */
#include "misbehaving_system.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <mutex>

namespace korvane::test {
namespace {

struct State {
  std::mutex lock;
  bool armed = false;
  std::filesystem::path path;
  MisbehavingSystem::Plan plan;
  int shortWrites = 0;
  int closes = 0;
  int failedReads = 0;
};

State& TheState() {
  static State state;
  return state;
}

// Whether fd is open on the file the plan is for.
bool Targeted(State& state, int fd) {
  // The caller must hold the lock. Cheap way out for calls made while no object lives.
  if (!state.armed)
    return false;
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), link, sizeof link - 1);
  // readlink() adds no terminating zero, so the length bounds the text. A descriptor that is not
  // open gives -1 and does not match.
  return length > 0 && std::filesystem::path(std::string(link, static_cast<std::size_t>(length))) == state.path;
}

} // namespace

MisbehavingSystem::MisbehavingSystem(const std::string& path, Plan plan) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  state.armed = true;
  // The links under /proc/self/fd hold resolved absolute paths, so the plan's path needs the same
  // form. The weak variant also accepts an output file that does not exist yet.
  state.path = std::filesystem::weakly_canonical(path);
  state.plan = plan;
  state.shortWrites = 0;
  state.closes = 0;
  state.failedReads = 0;
}

MisbehavingSystem::~MisbehavingSystem() {
  std::lock_guard guard(TheState().lock);
  TheState().armed = false;
}

int MisbehavingSystem::shortWrites() const {
  std::lock_guard guard(TheState().lock);
  return TheState().shortWrites;
}

int MisbehavingSystem::closes() const {
  std::lock_guard guard(TheState().lock);
  return TheState().closes;
}

int MisbehavingSystem::failedReads() const {
  std::lock_guard guard(TheState().lock);
  return TheState().failedReads;
}

} // namespace korvane::test

// The interposed system calls: the program's own calls of write() and close()
// land here before the C library's (whose parameter names are reserved ones).
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  korvane::test::State& state = korvane::test::TheState();
  std::size_t allowed = count;
  {
    std::lock_guard guard(state.lock);
    if (korvane::test::Targeted(state, fd) && state.plan.maxWrite > 0 && count > state.plan.maxWrite) {
      // With maxWrite 4093, a caller storing 10000 bytes gets 4093, 4093 and 1814: two short
      // writes counted, the last one whole.
      allowed = state.plan.maxWrite;
      ++state.shortWrites;
    }
  }
  return ::syscall(SYS_write, fd, buffer, allowed);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  korvane::test::State& state = korvane::test::TheState();
  {
    std::lock_guard guard(state.lock);
    if (korvane::test::Targeted(state, fd) && state.plan.readFailsAt > 0) {
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      // Judged by the bytes asked for: with readFailsAt 1000, reading 100 bytes at offset 900
      // passes and 101 fails. The offset does not move on failure, so a repeat fails too.
      // Descriptors that cannot seek give -1 and pass through.
      if (at >= 0 && static_cast<std::uint64_t>(at) + count > state.plan.readFailsAt) {
        ++state.failedReads;
        errno = EIO;
        return -1;
      }
    }
  }
  return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" int close(int fd) {
  korvane::test::State& state = korvane::test::TheState();
  int error = 0;
  {
    std::lock_guard guard(state.lock);
    // Has to come before the real close, after which the descriptor no longer leads to a path.
    if (korvane::test::Targeted(state, fd)) {
      ++state.closes;
      error = state.plan.closeError;
    }
  }
  const auto result = static_cast<int>(::syscall(SYS_close, fd));
  // A real failure takes precedence over the planned one.
  if (result != 0 || error == 0)
    return result;
  errno = error; // Linux has released the descriptor all the same
  return -1;
}
