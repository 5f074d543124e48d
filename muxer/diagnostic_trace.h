#pragma once

#ifdef KORVANE_TRACE
#include <cstdio>
#endif

namespace korvane {

// Marks an anomaly of the stream for whoever debugs the converter. Silent
// unless built with -DKORVANE_TRACE; never part of any output file.
inline void DiagnosticTrace([[maybe_unused]] const char* line) {
#ifdef KORVANE_TRACE
  std::fputs(line, stderr);
#endif
}

} // namespace korvane
