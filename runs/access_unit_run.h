#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mending/mend_tally.h"
#include "runs/run_host.h"
#include "runs/run_outcome.h"
#include "streams/access_units.h"

namespace korvane {

// What an access-unit run writes into: a container, or the demux pair. It
// makes its files when the run opens them, and finishes or removes them.
class UnitOutput {
public:
  virtual ~UnitOutput() = default;
  // False when an output cannot be created; nothing is left then.
  virtual bool Open() = 0;
  virtual streams::AccessUnitSink& Sink() = 0;
  // Finishes the outputs after the sink has ended. Throws FileError.
  virtual void Close() = 0;
  // Gives the outputs up: the run was stopped.
  virtual void Remove() noexcept = 0;
};

// What reading does at a packet header it cannot trust.
enum class ReadPolicy {
  Stop,   // reading ends there; what came before is finished
  Resync, // the damage is stepped over and mended (mending/)
};

struct UnitRunResult {
  RunOutcome outcome = RunOutcome::Converted;
  bool wroteUnits = false;                   // the recording had a picture or an audio frame to write
  std::optional<std::int64_t> firstShownPts; // of the pictures written
  std::optional<std::int64_t> firstAudioPts; // of the audio frames written
  mending::MendTally mends;                  // Resync: what was found and mended
};

// Takes a PVA recording apart into its pictures and audio frames, from the
// clean start on, and writes them into output; the frame of the other runs:
// packet by packet, with progress, stopping when the host asks. Under Stop a
// malformed header ends the reading, and what came before it is finished;
// under Resync reading steps over it, and the packet counters, the clock and
// the streams' gaps are mended. Throws FileError when a read, write or close
// fails.
UnitRunResult RunAccessUnits(RunHost& host, const std::string& inputPath, UnitOutput& output,
                             ReadPolicy policy = ReadPolicy::Stop);

} // namespace korvane
