#pragma once

#include <string>

#include "runs/run_host.h"
#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane {

// Output paths beside the input: its whole name with ".mpg" (program stream)
// or ".m2v" (elementary stream) appended, so rec.pva gives rec.pva.mpg.
std::string ProgramStreamOutputPath(const std::string& inputPath);
std::string ElementaryStreamOutputPath(const std::string& inputPath);

// Converts a PVA recording packet by packet into the program stream or the
// video elementary stream of request.kind: open the input and the output,
// read the packets one by one, show progress, hand each packet to the
// converter and write its answer, close with the end bytes, close both files.
// A malformed header ends the reading, and what came before it is finished.
// A failed read, write or close leaves the run at once as a FileError; the
// files and the converter are released on the way out.
RunResult RunConversion(RunHost& host, const RunRequest& request);

} // namespace korvane
