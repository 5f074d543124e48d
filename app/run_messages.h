#pragma once

#include <string>
#include <vector>

#include "outputs/output_run.h"
#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane::app {

// One message box: its text, and the line under it that says more (the
// system's reason for a failed open, what a refusal was about); empty when
// there is nothing more to say.
struct RunBox {
  std::string text;
  std::string detail;

  bool operator==(const RunBox&) const = default;
};

// What the dialog shows when a run has returned: its warning boxes in order
// ("Ready!" among them, which the dialog shows as good news), and whether the
// file choice opens again (an input the program-stream conversion could not
// open).
struct RunMessages {
  std::vector<RunBox> boxes;
  bool chooseInputAgain = false;
};

inline const std::string kReadyText = "Ready!";

// The dialog's words for a packet-by-packet run's result. Paths appear as
// the request names them, in the file system's encoding.
RunMessages DescribeRun(const RunRequest& request, const RunResult& result);

// A conversion into the kind chosen in the drop-down, of input into the
// files outputs (the first names the output in the boxes).
struct DialogRun {
  std::string input;
  std::vector<std::string> outputs;
  outputs::OutputChoice choice;
};

// The dialog's words for the result of any kind of output: the packet-by-
// packet kinds say what DescribeRun says; the others add what only they meet
// (a DVD refusal, a container that could not be written, nothing to write).
RunMessages DescribeOutputRun(const DialogRun& run, const outputs::OutputRunResult& result);

// The box for an output the dialog could not prepare before the run: the same
// words as a run that could not create it; systemError gives the reason.
RunBox DescribeOutputNotCreated(const DialogRun& run, const std::string& output, int systemError);

} // namespace korvane::app
