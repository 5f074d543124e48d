#pragma once

#include <optional>

#include "cutting/cut_list.h"
#include "platform/file.h"
#include "runs/run_host.h"
#include "runs/run_request.h"
#include "runs/run_result.h"
#include "streams/access_units.h"

namespace korvane {

// What an access-unit run writes into: a container, or the demux pair. It
// makes its files when the run opens them, and finishes or removes them.
class UnitOutput {
public:
  virtual ~UnitOutput() = default;
  // The file that cannot be created, and why; nothing is left then.
  virtual std::optional<FailedFile> Open() = 0;
  virtual streams::AccessUnitSink& Sink() = 0;
  // Finishes the outputs after the sink has ended. Throws FileError.
  virtual void Close() = 0;
  // Gives the outputs up: the run was stopped.
  virtual void Remove() noexcept = 0;
  // Whether the output keeps each unit's time (a container); without a clock
  // (an elementary stream) mending fills lost video with repeated pictures.
  virtual bool HasClock() const { return true; }
  // Whether the run reads its input ahead on a thread of its own. That pays
  // where the output's own work keeps the run's thread busy while its writing
  // thread leaves the second core room for a third (Matroska, MPEG-TS); where
  // the run does little per byte (the demux, the program stream), or as
  // measured for MP4, the hand-over costs more than it frees. A run that muxes on a thread of its own (below)
  // reads ahead whatever the output says.
  virtual Reading InputReading() const { return Reading::OnCaller; }
  // Asked once the output is open: whether its sink does so much per unit
  // (muxing into a container, or into packs) that it pays to run it on a
  // thread of its own where the machine has cores to spare. Only where the
  // sink writes regular files: a pipe's reader may never read, and no thread
  // may be left waiting for it when the run ends.
  virtual bool WantsSinkThread() const { return false; }
  // The recording's size in bytes where it is a regular file and the output
  // is not cut from it, told once the output is open and before its first
  // unit: an output may size by it what it reserves in front (an MP4's index).
  virtual void ExpectInput(std::uint64_t /*bytes*/) {}
};

// Takes a PVA recording apart into its pictures and audio frames, from the
// clean start on, and writes them into output; the frame of the other runs:
// packet by packet, with progress, stopping when the host asks. Under Stop a
// malformed header ends the reading, and what came before it is finished;
// under Resync reading steps over it, and the packet counters, the clock and
// the streams' gaps are mended (the result's mends). Given a cut list, only
// the parts it keeps are written, on a time line without holes (cut_filter.h);
// the result's cuts tell what was kept. Throws FileError when a read, write or
// close fails.
RunResult RunAccessUnits(RunHost& host, const RunFile& input, UnitOutput& output, ReadPolicy policy = ReadPolicy::Stop,
                         const cutting::CutList* cuts = nullptr);

} // namespace korvane
