/*
 * Blocks nearly all signals in the calling thread while it creates a new one, which inherits that
 * mask, then puts the caller's own mask back.
 */
#include "platform/io_thread.h"

#include <csignal>
#include <pthread.h>
#include <system_error>

namespace korvane {
namespace {

// A blocked fault signal would kill the process without running its handler, so these stay
// deliverable.
constexpr int kRaisedByOwnCalls[] = {SIGXFSZ, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

// A new thread starts with its creator's signal mask.
class ProcessSignalsBlocked {
public:
  ProcessSignalsBlocked() {
    sigset_t blocked;
    sigfillset(&blocked);
    for (int signal : kRaisedByOwnCalls)
      sigdelset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &m_previous);
  }
  ~ProcessSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
  ProcessSignalsBlocked(const ProcessSignalsBlocked&) = delete;
  ProcessSignalsBlocked& operator=(const ProcessSignalsBlocked&) = delete;

private:
  sigset_t m_previous{};
};

} // namespace

bool StartIoThread(std::thread& thread, const char* name, std::function<void()> body) {
  const ProcessSignalsBlocked blocked;
  try {
    // Captures the pointer alone, so the text of name must outlive the thread's first step.
    thread = std::thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name);
      body();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

} // namespace korvane
