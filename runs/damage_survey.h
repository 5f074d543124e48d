#pragma once

#include "runs/run_host.h"
#include "runs/run_request.h"
#include "runs/run_result.h"
#include "streams/access_units.h"

namespace korvane {

// Reads a recording the way the mending outputs do, packet by packet over
// damaged bytes, and writes nothing: the result's mends are what a mending
// conversion into an output with a clock finds and mends. The host sees every
// packet read, and units every mended picture and audio frame, so that a
// report (and the key pictures' times) can be made in the same pass. Memory
// does not grow with the recording. Throws FileError when a read fails.
RunResult SurveyDamage(RunHost& host, const RunFile& input, streams::AccessUnitSink& units);

// Takes the pictures and audio frames and lets them go.
class DiscardedUnits final : public streams::AccessUnitSink {
public:
  void Begin(const streams::StreamSet& /*streams*/) override {}
  void WritePicture(const streams::Picture& /*picture*/) override {}
  void WriteAudioFrame(const streams::AudioFrame& /*frame*/) override {}
  void End() override {}
};

} // namespace korvane
