#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/conversion_facts.h"
#include "cli/conversion_host.h"
#include "cli/descriptor_relay.h"
#include "cli/input_probe.h"
#include "cli/output_choice.h"
#include "outputs/output_run.h"
#include "platform/file.h"
#include "platform/replacing_output.h"
#include "runs/run_result.h"

namespace korvane::cli {

struct ConversionJob {
  std::string input;       // "-": standard input
  std::string output;      // "-": standard output; with --demux, the video
  std::string audioOutput; // with --demux, the audio; with --format dvd, the dvdauthor control file
  OutputChoice choice;
  IoThreads ioThreads = IoThreads::Allowed;
  unsigned coresForRun = 1; // of the machine's, while other inputs convert beside this one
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
  // progressConsole: where this input's own progress line is drawn; none
  // when a batch of inputs converted at once draws one line for them all.
  InputConversion(ConversionJob job, Console* progressConsole);
  // observers follow the run packet by packet, besides the progress line.
  ConversionFacts Run(const std::vector<RunObserver*>& observers = {});

private:
  bool CheckInput();
  bool OpenInput();
  bool PrepareOutput();
  bool PrepareReplacing(std::optional<ReplacingOutput>& replacing, const std::string& output, std::string& writePath);
  void Convert(const std::vector<RunObserver*>& observers);
  void TakeResult(const outputs::OutputRunResult& result);
  void Judge(int outputError, int inputError);
  void Settle();

  void Fail(FileFailure::Action action, const std::string& file, int systemError);
  void FailOnInput(FileFailure::Action action, int systemError) { Fail(action, m_job.input, systemError); }
  void FailOnOutput(FileFailure::Action action, int systemError) { Fail(action, m_job.output, systemError); }
  const std::string& NameOf(const std::string& openedPath) const;
  bool ReadsStandardInput() const;
  bool WritesStandardOutput() const;

  ConversionJob m_job;
  Console* m_progressConsole;
  ConversionFacts m_facts;
  std::chrono::steady_clock::time_point m_start;

  InputProbe m_probe;
  std::string m_readPath;
  std::string m_writePath;
  std::string m_audioWritePath; // --demux, --format dvd: the second output
  std::optional<InputRelay> m_inputRelay;
  std::optional<OutputRelay> m_outputRelay;
  std::optional<ReplacingOutput> m_replacing;
  std::optional<ReplacingOutput> m_replacingAudio; // --demux, --format dvd: the second output

  std::optional<RunOutcome> m_outcome;
  std::optional<FailedFile> m_failedFile; // the file the run could not open or create
  bool m_nothingToWrite = false;
  std::optional<FileError> m_fileError;
  std::optional<std::string> m_containerError; // the container could not be written, in words of its own
  bool m_notForDvd = false;
};

} // namespace korvane::cli
