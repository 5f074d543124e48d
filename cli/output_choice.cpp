#include "cli/output_choice.h"

#include <cmath>

#include "runs/demux_output.h"
#include "runs/dvd_output.h"
#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"

namespace korvane::cli {

using Kind = OutputChoice::Kind;

namespace {

OutputChoice ChooseOutputKind(const CommandLine& line) {
  if (line.elementaryStream)
    return {Kind::ElementaryStream};
  if (line.demux)
    return {Kind::Demux};
  if (ChoosesDvd(line)) {
    const double minutes = line.dvdChapters.value_or(kDefaultChapterMinutes);
    OutputChoice choice{Kind::Dvd};
    choice.chapterInterval = std::llround(minutes * 60 * 90'000);
    return choice;
  }
  if (line.format)
    return {Kind::Container, *containers::FormatNamed(*line.format)};
  if (line.output)
    if (const auto format = containers::FormatOfExtension(*line.output))
      return {Kind::Container, *format};
  return {Kind::ProgramStream};
}

} // namespace

OutputChoice ChooseOutput(const CommandLine& line) {
  OutputChoice choice = ChooseOutputKind(line);
  const bool mendsByDefault = choice.kind != Kind::ProgramStream && choice.kind != Kind::ElementaryStream;
  choice.repair = line.repair.value_or(mendsByDefault);
  return choice;
}

std::vector<std::string> OutputPaths(const OutputChoice& choice, const CommandLine& line, const std::string& input) {
  const std::string& base = line.output && choice.kind == Kind::Demux ? *line.output : input;
  if (choice.kind == Kind::Dvd) {
    const std::string vob = line.output ? *line.output : DvdVobPath(input);
    return {vob, DvdControlPath(vob)};
  }
  if (line.output && choice.kind != Kind::Demux)
    return {*line.output};
  switch (choice.kind) {
  case Kind::ProgramStream: return {ProgramStreamOutputPath(input)};
  case Kind::ElementaryStream: return {ElementaryStreamOutputPath(input)};
  case Kind::Container: return {input + "." + std::string(containers::FormatName(choice.container))};
  case Kind::Demux: return {DemuxVideoPath(base), DemuxAudioPath(base)};
  case Kind::Dvd: break;
  }
  return {};
}

} // namespace korvane::cli
