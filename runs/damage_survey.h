#pragma once

#include "runs/run_host.h"
#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane {

// Reads a recording the way the mending outputs do, packet by packet over
// damaged bytes, and writes nothing: the result's mends are what a mending
// conversion into an output with a clock finds and mends. The host sees every
// packet read, so that a report can be made in the same pass. Memory does not
// grow with the recording. Throws FileError when a read fails.
RunResult SurveyDamage(RunHost& host, const RunFile& input);

} // namespace korvane
