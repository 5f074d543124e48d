#pragma once

#include "report/recording_report.h"

namespace korvane {
class File;
}

namespace korvane::report {

// Reads an open PVA recording from its current position to its end, packet by
// packet as the conversions read it, and reports on it. A read failure raises
// FileError.
RecordingReport AnalyzeRecording(File& input);

} // namespace korvane::report
