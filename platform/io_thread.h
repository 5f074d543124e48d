#pragma once

#include <functional>
#include <thread>

namespace korvane {

// Starts a thread that reads or writes a file for a run. Signals sent to the
// process (an interrupt, a terminal hang-up) are blocked in it, so they reach
// the threads that were there before, as they did without it; the signals its
// own calls raise (SIGXFSZ past a file-size limit, SIGPIPE) and faults act as
// anywhere. The thread carries name (at most 15 characters) in the system's
// thread lists. False when the system cannot make another thread.
bool StartIoThread(std::thread& thread, const char* name, std::function<void()> body);

} // namespace korvane
