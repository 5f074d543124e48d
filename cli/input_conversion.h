#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/conversion_facts.h"
#include "cli/conversion_host.h"
#include "cli/descriptor_relay.h"
#include "cli/input_probe.h"
#include "platform/file.h"
#include "platform/replacing_output.h"
#include "runs/run_outcome.h"

namespace korvane::cli {

struct ConversionJob {
  std::string input;  // "-": standard input
  std::string output; // "-": standard output
  bool elementaryStream = false;
};

// The conversion of one input, self-contained: its own host, relays and
// temporary output, and the facts its result line is made of. Nothing is
// shared with another input's conversion but the interrupt signal.
//
// The steps: check the input's first bytes; prepare the output beside its
// name; run; then put the output in place only when the run finished it
// (converted, or stopped at a damaged packet) and remove it on every other way.
class InputConversion {
public:
  InputConversion(ConversionJob job, Console& console);
  // observer (optional) follows the run, besides the progress meter.
  ConversionFacts Run(RunObserver* observer = nullptr);

private:
  bool CheckInput();
  bool OpenInput();
  bool PrepareOutput();
  void Convert(RunObserver* observer);
  void Judge(int outputError, int inputError);
  void Settle();

  void Fail(FileFailure::Action action, const std::string& file, int systemError);
  void FailOnInput(FileFailure::Action action, int systemError) { Fail(action, m_job.input, systemError); }
  void FailOnOutput(FileFailure::Action action, int systemError) { Fail(action, m_job.output, systemError); }
  bool ReadsStandardInput() const;
  bool WritesStandardOutput() const;

  ConversionJob m_job;
  Console& m_console;
  ConversionFacts m_facts;
  std::chrono::steady_clock::time_point m_start;

  InputProbe m_probe;
  std::string m_readPath;
  std::string m_writePath;
  std::optional<InputRelay> m_inputRelay;
  std::optional<OutputRelay> m_outputRelay;
  std::optional<ReplacingOutput> m_replacing;

  std::optional<RunOutcome> m_outcome;
  std::optional<FileError> m_fileError;
};

} // namespace korvane::cli
