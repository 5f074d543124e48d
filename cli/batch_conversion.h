#pragma once

#include <vector>

#include "cli/batch_plan.h"
#include "cli/console.h"
#include "cli/result_line.h"

namespace korvane::cli {

// Converts the planned inputs, up to `jobs` of them at once, each in its own
// converter, and reports each one's result line in the inputs' order, so
// that the lines read the same whatever the number of jobs. One input at a
// time draws its own progress line; several at once share one line for the
// whole batch. Once an interrupt signal has come, no further input starts:
// those count as not started. The tally's time is left to the caller.
// listMends: each result line is followed by a line per mend (-v).
BatchTally ConvertBatch(const std::vector<PlannedInput>& plan, unsigned jobs, Console& console, bool listMends = false);

} // namespace korvane::cli
