#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mending/mend_tally.h"
#include "report/recording_analyzer.h"
#include "runs/run_result.h"

namespace korvane {

// A recording read once, as the mending outputs read it: what it holds (the
// report) and what a mending conversion finds and mends in it, from one pass.
struct RecordingSurvey {
  std::optional<FailedFile> unopened; // the file could not be opened: why
  std::uint64_t size = 0;
  report::RecordingReport report;
  mending::MendTally mends;
  // Asked for: the times at which cuts can fall, as --keep and --remove count them.
  std::optional<std::vector<std::int64_t>> keyPictures;
};

// Reads the recording at path to its end, writing nothing; memory does not
// grow with the recording. Where the program stream and --m2v, which read
// without mending, would stop at damage is in report.damage. Throws
// FileError when a read fails. keyPictures: also keep the key pictures'
// times, from the same pass.
RecordingSurvey SurveyRecording(const std::string& path, bool keyPictures = false);

} // namespace korvane
