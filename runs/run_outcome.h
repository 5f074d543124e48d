#pragma once

namespace korvane {

// How a run ended, for front ends that must tell success from failure without
// reading the messages. A failed read, write or close leaves the run as a
// FileError instead.
enum class RunOutcome {
  Converted,            // the whole input converted, "Ready!" shown
  FormatError,          // reading stopped at a malformed packet; the output was finished
  ConverterUnavailable, // the converter could not get its buffers; the output was finished
  InputNotOpened,       // nothing written
  OutputNotCreated,     // nothing written
  Stopped,              // the host stopped the run; the output was removed, no message shown
};

} // namespace korvane
