// korvane-cli: the conversions of the dialog, for batch and headless use.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "cli/batch_conversion.h"
#include "cli/batch_plan.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/info_command.h"
#include "cli/interrupt.h"
#include "cli/result_line.h"

namespace {

using namespace korvane::cli;

constexpr int kExitClean = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& error) {
  std::fprintf(stderr, "korvane-cli: %s\n%s", error.c_str(), UsageSynopsis().c_str());
  return kExitUsage;
}

int ConvertAll(const CommandLine& line) {
  const auto start = std::chrono::steady_clock::now();
  const BatchPlan plan = PlanBatch(line);
  // Refused whole: converting the rest would still destroy a file the
  // command names, whichever of the two came first.
  if (plan.conflict) {
    std::fprintf(stderr, "korvane-cli: %s; nothing converted\n", plan.conflict->c_str());
    return kExitUsage;
  }
  Console console(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1, line.quiet);
  BatchTally tally = ConvertBatch(plan.inputs, line.jobs, console, line.verbose);
  tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (plan.inputs.size() > 1)
    console.Report(ComposeSummaryLine(tally), false);
  if (InterruptSignal() != 0)
    EndByInterruptSignal();
  if (tally.partsOutside > 0)
    return kExitUsage;
  return tally.failed > 0 ? kExitFailed : kExitClean;
}

} // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = ParseCommandLine(argc, argv, error);
  if (!line)
    return UsageError(error);
  if (line->help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitClean;
  }
  if (line->version) {
    std::printf("korvane-cli %s\n", KORVANE_VERSION);
    return kExitClean;
  }
  if (line->info)
    return RunInfo(*line, stdout, stderr);
  if (line->ToStandardOutput() && ::isatty(STDOUT_FILENO) == 1)
    return UsageError("standard output is a terminal; the stream is not written there");

  // A write to a closed pipe fails with EPIPE and is reported like any other
  // failed write, instead of ending the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  InstallInterruptHandlers();
  if (line->edlIgnoredLines > 0 && !line->quiet)
    std::fprintf(stderr, "korvane-cli: --edl \"%s\": %zu line%s of other actions (mute, scene marks) left alone\n",
                 line->edl->c_str(), line->edlIgnoredLines, line->edlIgnoredLines == 1 ? "" : "s");
  return ConvertAll(*line);
}
