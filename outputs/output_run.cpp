/*
 * Runs one conversion by handing the request to the runner for its kind, which fills a single
 * result passed by reference. With neither repair nor cuts, the program stream and the elementary
 * stream go through RunConversion; otherwise a runner builds an output object and feeds it from
 * RunAccessUnits. Container errors, a module that fails to load and DVD refusals become fields of
 * the result, while other exceptions pass on to the caller.
 */
#include "outputs/output_run.h"

#include <memory>

#include "containers/container_error.h"
#include "dvd/dvdauthor_control.h"
#include "runs/access_unit_run.h"
#include "runs/conversion_run.h"
#include "runs/demux_output.h"
#include "runs/dvd_output.h"
#include "runs/repaired_outputs.h"

namespace korvane::outputs {
namespace {

using Kind = OutputChoice::Kind;

ReadPolicy PolicyOf(const OutputChoice& choice) { return choice.repair ? ReadPolicy::Resync : ReadPolicy::Stop; }

// Points into the choice itself, which must therefore outlive the run; null means that no cuts
// were asked for.
const cutting::CutList* CutsOf(const OutputChoice& choice) { return choice.cuts ? &*choice.cuts : nullptr; }

void TakeUnits(OutputRunResult& result, const RunResult& run) {
  result.run = run;
  result.nothingToWrite = !run.wroteUnits;
}

// The packet-by-packet runs keep the recording's bytes; with repair or cuts
// the same streams are written from the (mended) access units instead.
void RunPacketKind(RunHost& host, const OutputRunRequest& request, RunKind kind, OutputRunResult& result) {
  const cutting::CutList* cuts = CutsOf(request.choice);
  if (!request.choice.repair && !cuts) {
    result.run = RunConversion(host, {request.input, {request.writePath}, kind, {request.allocator}});
    return;
  }
  if (kind == RunKind::ProgramStream) {
    RepairedProgramStreamOutput output(request.writePath, request.ioThreads);
    TakeUnits(result, RunAccessUnits(host, request.input, output, PolicyOf(request.choice), cuts));
    return;
  }
  RepairedElementaryStreamOutput output(request.writePath, request.ioThreads);
  TakeUnits(result, RunAccessUnits(host, request.input, output, PolicyOf(request.choice), cuts));
}

void RunContainer(RunHost& host, const OutputRunRequest& request, OutputRunResult& result) {
  // Made before the recording is read, so a module that cannot be loaded ends the conversion
  // before its run begins.
  const std::unique_ptr<UnitOutput> output =
      MakeContainerOutput(request.choice.container, request.writePath, request.choice.fastStart, request.ioThreads);
  TakeUnits(result, RunAccessUnits(host, request.input, *output, PolicyOf(request.choice), CutsOf(request.choice)));
}

void RunDemux(RunHost& host, const OutputRunRequest& request, OutputRunResult& result) {
  DemuxOutput output(request.writePath, request.secondWritePath, request.ioThreads);
  TakeUnits(result, RunAccessUnits(host, request.input, output, PolicyOf(request.choice), CutsOf(request.choice)));
  // Positive when the sound starts after the picture: audio at 93600 and picture at 90000 give
  // 3600 ticks, which is 40 ms. Unless both times are known, the delay stays empty.
  if (result.run.firstShownPts && result.run.firstAudioPts)
    result.audioDelay = *result.run.firstAudioPts - *result.run.firstShownPts;
}

// The control file names the VOB and the folder for VIDEO_TS as XML text,
// which not every file name can be; the recording's streams are checked as
// the writer begins, before it writes.
void RunDvd(RunHost& host, const OutputRunRequest& request, OutputRunResult& result) {
  // Takes the last path component: "/v/a.vob" gives "a.vob". Without a slash rfind returns npos,
  // and npos + 1 wraps to 0, so the whole name is kept. The name comes from outputPath because
  // writePath may be a temporary file.
  const std::string vobName = request.outputPath.substr(request.outputPath.rfind('/') + 1);
  if (!dvd::FitsXml(vobName)) {
    result.dvd.unfitName = vobName;
    return;
  }
  // Declared outside the try because the handler calls Remove on it and its summary is read after
  // the run.
  DvdOutput output({request.writePath, request.secondWritePath, request.outputPath}, request.choice.chapterInterval,
                   request.ioThreads);
  try {
    TakeUnits(result, RunAccessUnits(host, request.input, output, PolicyOf(request.choice), CutsOf(request.choice)));
  } catch (const dvd::FormatRefused& refused) {
    output.Remove();
    result.dvd.refusal = refused.refusal();
    return;
  }
  const dvd::DvdSummary& summary = output.Summary();
  result.dvd.chapters = summary.chapters.size();
  result.dvd.longVobus = summary.longVobus;
  result.dvd.longestVobu = summary.longestVobu;
}

void RunKindChosen(RunHost& host, const OutputRunRequest& request, OutputRunResult& result) {
  switch (request.choice.kind) {
  case Kind::ProgramStream: RunPacketKind(host, request, RunKind::ProgramStream, result); return;
  case Kind::ElementaryStream: RunPacketKind(host, request, RunKind::ElementaryStream, result); return;
  case Kind::Container: RunContainer(host, request, result); return;
  case Kind::Demux: RunDemux(host, request, result); return;
  case Kind::Dvd: RunDvd(host, request, result); return;
  }
}

} // namespace

OutputRunResult RunOutput(RunHost& host, const OutputRunRequest& request) {
  OutputRunResult result;
  try {
    RunKindChosen(host, request, result);
  } catch (const containers::ContainerError& error) {
    // Clears whatever was filled in before the throw, so that the caller gets the error beside
    // default values.
    result = {};
    result.containerError = error.what();
  } catch (const ModuleNotLoaded& notLoaded) {
    result = {};
    result.moduleFailure = notLoaded.failure();
  }
  return result;
}

} // namespace korvane::outputs
