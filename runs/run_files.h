#pragma once

#include <optional>

#include "runs/run_request.h"
#include "runs/run_result.h"

namespace korvane {

class File;

// Opens a run's input for reading, or takes over the descriptor the host
// opened; the file and errno when it cannot.
std::optional<FailedFile> OpenRunInput(File& file, const RunFile& input);
// Creates a run's output, or takes over the descriptor the host opened.
std::optional<FailedFile> CreateRunOutput(File& file, const RunFile& output);

} // namespace korvane
