#pragma once

#include <string>

#include "cutting/cut_list.h"

namespace korvane::cli {

struct CommandLine;

// Turns --keep, --remove or --edl into the cut list of line.cuts: the parts
// parsed, the EDL file read whole (at most cutting::kMostEdlBytes) and
// parsed, before anything is converted. Returns a usage error naming the
// part or the line that was refused, or an empty text.
std::string TakeCutOptions(CommandLine& line);

// "1:02:03.040", "2:03.040", "3.040": a time as --keep takes it.
std::string CutTimeText(std::int64_t ticks);
// "START-END", the end of the recording as "end".
std::string CutPartText(const cutting::TimeRange& part);

} // namespace korvane::cli
