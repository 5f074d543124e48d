#include "cli/output_choice.h"

#include <cmath>

#include "runs/conversion_run.h"
#include "runs/demux_output.h"
#include "runs/dvd_output.h"

namespace korvane::cli {

using Kind = OutputChoice::Kind;

OutputChoice ChooseOutput(const CommandLine& line) {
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
  std::optional<containers::ContainerFormat> format;
  if (line.format)
    format = containers::FormatNamed(*line.format);
  else if (line.output)
    format = containers::FormatOfExtension(*line.output);
  if (!format)
    return {Kind::ProgramStream};
  OutputChoice choice{Kind::Container, *format};
  choice.fastStart = !line.noFastStart;
  return choice;
}

namespace {

// The name the output's extension is appended to: the input's, in the output
// folder when there is one.
std::string NamedAfter(const CommandLine& line, const std::string& input) {
  if (!line.outputDir)
    return input;
  const auto slash = input.rfind('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  return line.outputDir->ends_with('/') ? *line.outputDir + name : *line.outputDir + "/" + name;
}

} // namespace

std::vector<std::string> OutputPaths(const OutputChoice& choice, const CommandLine& line, const std::string& input) {
  const std::string named = NamedAfter(line, input);
  const std::string& base = line.output && choice.kind == Kind::Demux ? *line.output : named;
  if (choice.kind == Kind::Dvd) {
    const std::string vob = line.output ? *line.output : DvdVobPath(named);
    return {vob, DvdControlPath(vob)};
  }
  if (line.output && choice.kind != Kind::Demux)
    return {*line.output};
  switch (choice.kind) {
  case Kind::ProgramStream: return {ProgramStreamOutputPath(named)};
  case Kind::ElementaryStream: return {ElementaryStreamOutputPath(named)};
  case Kind::Container: return {named + "." + std::string(containers::FormatName(choice.container))};
  case Kind::Demux: return {DemuxVideoPath(base), DemuxAudioPath(base)};
  case Kind::Dvd: break;
  }
  return {};
}

} // namespace korvane::cli
