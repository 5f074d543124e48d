#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cutting/cut_filter.h"
#include "mending/mend_tally.h"
#include "runs/run_host.h"

namespace korvane {

// How a run ended. A failed read, write or close leaves the run as a
// FileError instead.
enum class RunOutcome {
  Converted,            // the whole input converted
  FormatError,          // reading stopped at a malformed packet; the output was finished
  ConverterUnavailable, // the converter could not get its buffers; the output was finished
  InputNotOpened,       // nothing written
  OutputNotCreated,     // nothing written
  Stopped,              // the host stopped the run; the output was removed
};

// A file that could not be opened or created, and the system's reason.
struct FailedFile {
  std::string path;
  int systemError = 0;
};

// What a run came to, with the facts a host words it from.
struct RunResult {
  RunOutcome outcome = RunOutcome::Converted;
  // InputNotOpened, OutputNotCreated: the file and errno.
  std::optional<FailedFile> failedFile;
  // FormatError: the offset of the malformed packet header.
  std::optional<std::uint64_t> formatErrorAt;
  // The converter could not get its buffers (whatever the outcome).
  bool converterUnavailable = false;
  // How reading ended, and the packets read; nothing read when an open failed.
  InputEnd end;
  std::uint64_t packets = 0;

  // Access-unit runs: whether the recording had a picture or an audio frame
  // to write, and the first of each written.
  bool wroteUnits = false;
  std::optional<std::int64_t> firstShownPts;
  std::optional<std::int64_t> firstAudioPts;
  // Access-unit runs: the time the units span, before any cut (after a
  // closed clock jump the raw time stamps span more or less than that).
  std::optional<std::int64_t> unitSpan;
  // Access-unit runs that mend: what was found and mended.
  mending::MendTally mends;
  // Access-unit runs given a cut list: the parts kept, and a part asked for
  // that lies beyond the recording.
  std::optional<cutting::CutSummary> cuts;
};

// Where a clock jump was closed, the raw time stamps do not tell how long the
// recording plays once mended; the span of the units written does. Empty
// otherwise, and for runs that write no access units.
inline std::optional<std::int64_t> MendedDuration(const RunResult& result) {
  using Kind = mending::Mend::Kind;
  if (result.mends.Count(Kind::ClockJump) + result.mends.Count(Kind::NewClock) == 0)
    return std::nullopt;
  return result.unitSpan;
}

} // namespace korvane
