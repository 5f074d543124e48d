#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace korvane::cli {
namespace {

// The one process-wide value: a signal handler can reach nothing else. An
// atomic without a lock, so that the conversions on other threads read it
// safely and the handler may still write it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void NoteSignal(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
}

} // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : kInterruptSignals) {
    // A signal ignored when the program started (nohup, a background job of
    // a script) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

InterruptSignalsBlocked::InterruptSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterruptSignals)
    sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

InterruptSignalsBlocked::~InterruptSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

int InterruptSignal() { return g_signal.load(); }

void PassInterruptTo(pthread_t thread) {
  if (const int signal = g_signal.load(); signal != 0)
    pthread_kill(thread, signal);
}

void EndByInterruptSignal() {
  const int signal = g_signal.load();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal); // only if the signal was somehow not fatal
}

} // namespace korvane::cli
