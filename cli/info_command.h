#pragma once

#include <cstdio>

#include "cli/command_line.h"

namespace korvane::cli {

// korvane-cli --info [--json] FILE...: reads each recording and reports on it
// on out (readable blocks, or one JSON array); what cannot be read is said on
// errors. Writes no file. Returns the exit status: 0 when every recording was
// read to its end (damage is a finding, not a failure), 1 otherwise.
int RunInfo(const CommandLine& line, std::FILE* out, std::FILE* errors);

} // namespace korvane::cli
