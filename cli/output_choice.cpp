/*
 * Turns the command line into the kind of output to make and the paths to write it to. The kind is
 * settled first, because the default for repairing depends on it and so does the number of paths.
 * Paths come either from the output the user named or from the input's name, moved into the output
 * folder if one is given.
 */
#include "cli/output_choice.h"

#include <cmath>

#include "runs/dvd_output.h"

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
    // Minutes become 90 kHz ticks, rounded to a whole one: half a minute gives 2,700,000.
    choice.chapterInterval = std::llround(minutes * 60 * 90'000);
    return choice;
  }
  // A format given by name wins, and the output's extension is then not looked at; with no format
  // from either, the result is a program stream.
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

} // namespace

OutputChoice ChooseOutput(const CommandLine& line) {
  OutputChoice choice = ChooseOutputKind(line);
  choice.repair = line.repair.value_or(outputs::MendsByDefault(choice.kind));
  choice.cuts = line.cuts;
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
  // With the folder "out", the input "rec/a.pva" becomes "out/a.pva"; a slash already at the
  // folder's end is not doubled.
  return line.outputDir->ends_with('/') ? *line.outputDir + name : *line.outputDir + "/" + name;
}

} // namespace

std::vector<std::string> OutputPaths(const OutputChoice& choice, const CommandLine& line, const std::string& input) {
  if (!line.output)
    return outputs::OutputPathsAfter(choice, NamedAfter(line, input));
  switch (choice.kind) {
  case Kind::Demux: return outputs::OutputPathsAfter(choice, *line.output);
  case Kind::Dvd: return {*line.output, DvdControlPath(*line.output)};
  case Kind::ProgramStream:
  case Kind::ElementaryStream:
  case Kind::Container: break;
  }
  return {*line.output};
}

} // namespace korvane::cli
