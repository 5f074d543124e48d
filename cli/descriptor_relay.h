#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane::cli {

// The runs open their files by path. These relays let a run write to, or read
// from, a descriptor the program already holds (standard output, standard
// input, a FIFO): the run opens one end of a pipe by its /dev/fd path, and a
// thread passes the bytes between the pipe and the descriptor, untouched.
//
// Opening /dev/stdout by name instead would start a regular file over (the run
// creates its output with O_TRUNC) even when the shell opened it to append,
// and opening /dev/stdin again would lose the bytes already read from a pipe.

// Passes what a run writes on to an adopted descriptor.
class OutputRelay {
public:
  explicit OutputRelay(int target) : m_target(target) {}
  ~OutputRelay();
  OutputRelay(const OutputRelay&) = delete;
  OutputRelay& operator=(const OutputRelay&) = delete;

  // False (errno set) when no pipe or thread could be made.
  bool Start();
  const std::string& writePath() const noexcept { return m_writePath; }
  // The target refused a write; what the run still writes is drained unread,
  // so the run can stop at its next packet.
  bool Failed() const noexcept { return m_error.load() != 0; }
  // Once the run has closed writePath: waits until every byte is passed on.
  // Returns the errno of the failed write to the target, or 0.
  int Finish();

private:
  void Pass();

  int m_target;
  int m_readEnd = -1;
  int m_writeEnd = -1;
  std::string m_writePath;
  std::thread m_thread;
  std::atomic<int> m_error{0};
};

// Hands a stream to a run that reads, with the bytes already taken from it
// (to check the first header) put back in front.
class InputRelay {
public:
  // ownsSource: the relay closes the source when it is done with it.
  InputRelay(int source, bool ownsSource, std::vector<unsigned char> alreadyRead);
  ~InputRelay();
  InputRelay(const InputRelay&) = delete;
  InputRelay& operator=(const InputRelay&) = delete;

  bool Start();
  const std::string& readPath() const noexcept { return m_readPath; }
  // Once the run has closed readPath. Returns the errno of a failed read from
  // the source, or 0. When the run stopped before the end of the input, the
  // relay may still wait on the source: it is left to end with the program.
  int Finish(bool runReadToTheEnd);

  struct Shared; // what the relay thread and this object both reach

private:
  std::shared_ptr<Shared> m_shared;
  bool m_started = false;
  int m_readEnd = -1;
  std::string m_readPath;
  std::thread m_thread;
};

} // namespace korvane::cli
