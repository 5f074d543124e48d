#pragma once

#include <string>
#include <vector>

#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane::app {

// What the dialog shows when a run has returned: its warning boxes in order,
// and whether the file choice opens again (an input the program-stream
// conversion could not open).
struct RunMessages {
  std::vector<std::string> boxes;
  bool chooseInputAgain = false;
};

// The dialog's words for a run's result. Paths appear as the request names
// them, in the file system's encoding.
RunMessages DescribeRun(const RunRequest& request, const RunResult& result);

// The box for an output the dialog could not prepare before the run: the same
// words as a run that could not create request.output.
std::string DescribeOutputNotCreated(const RunRequest& request);

} // namespace korvane::app
