#pragma once

#include <csignal>
#include <pthread.h>

namespace korvane::cli {

// SIGINT, SIGTERM and SIGHUP ask the conversions to stop; the handler only
// notes the signal, and a run sees it between two packets. A signal that was
// ignored when the program started stays ignored.
//
// The handler is installed without SA_RESTART, so a blocking open (a FIFO
// output without a reader) gives up at once instead of waiting.
void InstallInterruptHandlers();
// Blocks the three signals in the calling thread while it lives, so that a
// thread started meanwhile inherits the mask and never takes them: they must
// reach the thread that converts, not a helper waiting on a pipe.
class InterruptSignalsBlocked {
public:
  InterruptSignalsBlocked();
  ~InterruptSignalsBlocked();
  InterruptSignalsBlocked(const InterruptSignalsBlocked&) = delete;
  InterruptSignalsBlocked& operator=(const InterruptSignalsBlocked&) = delete;

private:
  sigset_t m_previous;
};
// The signal received, or 0.
int InterruptSignal();
// Sends the signal received, if any, to one thread of the program, so that a
// wait of its own (opening a FIFO, reading a pipe) gives up too: the kernel
// hands a signal to one thread only, whichever it picks.
void PassInterruptTo(pthread_t thread);
// Ends the program by the signal received, as the shell expects of an
// interrupted program: default action restored, the signal raised again.
[[noreturn]] void EndByInterruptSignal();

} // namespace korvane::cli
