// korvane-cli: the conversions of the dialog, for batch and headless use.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cli/command_line.h"
#include "cli/console_host.h"
#include "cli/info_command.h"
#include "platform/file.h"
#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"

namespace {

using namespace korvane;

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// Converts one file; true when it converted cleanly.
bool ConvertOne(cli::ConsoleHost& host, const cli::CommandLine& line, const std::string& input) {
  const std::string output = line.output             ? *line.output
                             : line.elementaryStream ? ElementaryStreamOutputPath(input)
                                                     : ProgramStreamOutputPath(input);
  host.BeginFile(input);
  // Creating the output empties it: never let that be the recording itself.
  if (SameFile(input, output)) {
    host.ShowMessage("the output \"" + output + "\" is the input itself; nothing converted");
    return false;
  }
  try {
    const RunOutcome outcome =
        line.elementaryStream ? RunElementaryStream(host, input, output) : RunProgramStream(host, input, output);
    host.EndLine();
    return outcome == RunOutcome::Converted;
  } catch (const FileError& error) {
    host.ShowMessage(DescribeFileError(error));
    return false;
  }
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = cli::ParseCommandLine(argc, argv, error);
  if (!line) {
    std::fprintf(stderr, "korvane-cli: %s\n%s", error.c_str(), cli::UsageText().c_str());
    return 2;
  }
  if (line->help) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return 0;
  }
  if (line->version) {
    std::printf("korvane-cli %s\n", KORVANE_VERSION);
    return 0;
  }

  if (line->info)
    return cli::RunInfo(*line, stdout, stderr);

  cli::ConsoleHost host(stderr, ::isatty(STDERR_FILENO) == 1);
  bool allClean = true;
  for (const std::string& input : line->inputs)
    allClean = ConvertOne(host, *line, input) && allClean;
  return allClean ? 0 : 1;
}
