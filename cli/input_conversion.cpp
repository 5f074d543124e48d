/*
 * Takes one input from the first look at its header to the final name of its output, and gathers
 * the facts its result line is made of. CheckInput, OpenInput and PrepareOutput each record their
 * own reason in m_facts when they return false. Convert then does the run and has Judge rank what
 * went wrong, and Settle keeps or drops the files by that result. Streamed input and standard
 * output pass through relays, so the run sees only paths. Each step reads members that earlier
 * ones filled, so their order is fixed.
 */
#include "cli/input_conversion.h"

#include <cerrno>
#include <new>
#include <unistd.h>

#include "cli/command_line.h"
#include "cli/interrupt.h"
#include "cli/progress_meter.h"
#include "cli/result_line.h"

namespace korvane::cli {
namespace {

using Result = ConversionFacts::Result;
using Action = FileFailure::Action;

Action ActionOf(FileError::Operation operation) {
  switch (operation) {
  case FileError::Operation::Read: return Action::Read;
  case FileError::Operation::Write: return Action::Write;
  case FileError::Operation::Close: return Action::Close;
  }
  // Reached only by a value that matches none of the cases; the function must still return an
  // action.
  return Action::Write;
}

// Why no container could be written: the module that writes them is missing.
std::string DescribeModuleFailure(const outputs::ModuleFailure& failure) {
  // The detail is worded as a cause in the first two texts and as the thing that is missing in the
  // last.
  switch (failure.reason) {
  case outputs::ModuleFailure::Reason::ProgramUnknown:
    return "the container writer cannot be found: /proc/self/exe: " + failure.detail;
  case outputs::ModuleFailure::Reason::NotLoaded: return "the container writer cannot be loaded: " + failure.detail;
  case outputs::ModuleFailure::Reason::NotInstalled: break;
  }
  return "the container writer " + failure.detail + " is not installed";
}

} // namespace

InputConversion::InputConversion(ConversionJob job, Console* progressConsole)
    : m_job(std::move(job)), m_progressConsole(progressConsole) {
  // Set before anything can fail, so that an input refused at the first check still carries its
  // names into the result.
  m_facts.input = m_job.input;
  m_facts.output = m_job.output;
  m_facts.audioOutput = m_job.audioOutput;
}

bool InputConversion::ReadsStandardInput() const { return m_job.input == kStandardStream; }
bool InputConversion::WritesStandardOutput() const { return m_job.output == kStandardStream; }

ConversionFacts InputConversion::Run(const std::vector<RunObserver*>& observers) {
  m_start = std::chrono::steady_clock::now();
  // The first step to return false ends the chain with its result already set, so neither Judge
  // nor Settle runs to change it. The time taken is filled in either way.
  if (CheckInput() && OpenInput() && PrepareOutput()) {
    Convert(observers);
    Settle();
  }
  m_facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  return m_facts;
}

void InputConversion::Fail(FileFailure::Action action, const std::string& file, int systemError) {
  m_facts.result = Result::Failed;
  m_facts.failure = {action, file, file == kStandardStream, systemError, {}};
}

// Nothing is written unless the input begins with a PVA packet header.
bool InputConversion::CheckInput() {
  m_probe = ReadsStandardInput() ? ProbeStandardInput() : ProbeInputFile(m_job.input);
  switch (m_probe.verdict) {
  case InputProbe::Verdict::Recording: return true;
  case InputProbe::Verdict::Empty:
  case InputProbe::Verdict::HeaderOnly: m_facts.result = Result::NoPackets; break;
  case InputProbe::Verdict::NotPva: m_facts.result = Result::NotPva; break;
  case InputProbe::Verdict::OpenFailed: FailOnInput(Action::Open, m_probe.systemError); break;
  case InputProbe::Verdict::ReadFailed: FailOnInput(Action::Read, m_probe.systemError); break;
  case InputProbe::Verdict::Interrupted: m_facts.result = Result::Interrupted; break;
  }
  return false;
}

// A regular file is opened again by the run; a stream is handed over with
// the bytes the check took from it.
bool InputConversion::OpenInput() {
  if (!m_probe.streamed) {
    m_readPath = m_job.input;
    return true;
  }
  // The relay owns the probe's descriptor unless it is standard input, which stays open for the
  // program. firstBytes is moved out, so m_probe no longer holds those bytes afterwards.
  m_inputRelay.emplace(m_probe.descriptor, !ReadsStandardInput(), std::move(m_probe.firstBytes));
  if (!m_inputRelay->Start()) {
    FailOnInput(Action::Read, errno);
    return false;
  }
  m_readPath = m_inputRelay->readPath();
  return true;
}

bool InputConversion::PrepareOutput() {
  if (WritesStandardOutput()) {
    // On this way m_replacing stays empty, which Convert and Settle rely on, and no second output
    // is prepared.
    m_outputRelay.emplace(STDOUT_FILENO);
    if (!m_outputRelay->Start()) {
      FailOnOutput(Action::Write, errno);
      return false;
    }
    m_writePath = m_outputRelay->writePath();
    return true;
  }
  if (!PrepareReplacing(m_replacing, m_job.output, m_writePath))
    return false;
  // A second file is begun only for a kind that writes two. Otherwise m_audioWritePath stays
  // empty, which NameOf tests for.
  return !outputs::WritesTwoFiles(m_job.choice.kind) ||
         PrepareReplacing(m_replacingAudio, m_job.audioOutput, m_audioWritePath);
}

bool InputConversion::PrepareReplacing(std::optional<ReplacingOutput>& replacing, const std::string& output,
                                       std::string& writePath) {
  replacing.emplace(output);
  if (!replacing->Begin()) {
    Fail(Action::Create, output, replacing->systemError());
    return false;
  }
  writePath = replacing->writePath();
  return true;
}

// What the run came to, and what it had to write.
void InputConversion::TakeResult(const outputs::OutputRunResult& result) {
  m_outcome = result.run.outcome;
  m_failedFile = result.run.failedFile;
  m_nothingToWrite = result.nothingToWrite;
  m_facts.mends = result.run.mends;
  m_facts.mendedDuration = MendedDuration(result.run);
  m_facts.audioDelay = result.audioDelay;
  m_notForDvd = result.dvd.Refused();
  if (result.run.cuts) {
    CutFacts cut;
    cut.parts = result.run.cuts->parts.size();
    // The length is the sum of the parts kept, without the gaps: parts of 0 to 900 and 1800 to
    // 2700 ticks give 1800.
    for (const cutting::KeptPart& part : result.run.cuts->parts)
      cut.length += part.sourceEnd - part.sourceStart;
    cut.recordingLength = result.run.cuts->recordingLength;
    cut.outside = result.run.cuts->outside;
    m_facts.cut = cut;
  }
  m_facts.dvd = {result.dvd.refusal, result.dvd.unfitName, result.dvd.chapters, result.dvd.longVobus,
                 result.dvd.longestVobu};
  // The container's own error goes before a missing module. Either way m_containerError ends up as
  // the text that Judge hands on.
  if (result.containerError)
    m_containerError = result.containerError;
  else if (result.moduleFailure)
    m_containerError = DescribeModuleFailure(*result.moduleFailure);
}

void InputConversion::Convert(const std::vector<RunObserver*>& observers) {
  // A relay whose target refused a write keeps draining the pipe, so the run notices nothing by
  // itself. Without this check it would convert the rest of the input for nobody.
  ConversionHost host([this] { return m_outputRelay && m_outputRelay->Failed(); }, m_job.ioThreads, m_job.coresForRun);
  // Declared outside the condition because the host keeps only the meter's address, so the meter
  // must live until the run is over.
  std::optional<ProgressMeter> meter;
  if (m_progressConsole && m_progressConsole->DrawsProgress())
    host.Attach(meter.emplace(*m_progressConsole, DisplayedInputName(m_job.input), m_probe.length));
  for (RunObserver* observer : observers)
    host.Attach(*observer);
  bool outOfMemory = false;
  outputs::OutputRunRequest request;
  request.input.path = m_readPath;
  request.writePath = m_writePath;
  request.secondWritePath = m_audioWritePath;
  request.outputPath = m_job.output;
  request.choice = m_job.choice;
  request.ioThreads = m_job.ioThreads;
  try {
    TakeResult(outputs::RunOutput(host, request));
  } catch (const FileError& error) {
    m_fileError = error;
  } catch (const std::bad_alloc&) {
    // RunOutput threw before there was an outcome, so the result is set below without asking
    // Judge.
    outOfMemory = true;
  }
  // The relay's error is final only once its thread has been joined: a write refused after the run
  // returned still counts.
  const int outputError = m_outputRelay ? m_outputRelay->Finish() : 0;
  // Joining the input relay after an early stop could wait for good on a source that sends
  // nothing, so Finish must know which case it is.
  const bool readToTheEnd = host.inputEnded() && host.end().reason == InputEnd::Reason::EndOfInput;
  const int inputError = m_inputRelay ? m_inputRelay->Finish(readToTheEnd) : 0;

  m_facts.end = host.end();
  // When a file error left the run before InputEnded, the end holds no position. bytesRead then
  // gives the end of the last packet seen: 100 bytes at offset 400 make 500.
  m_facts.end.offset = host.bytesRead();
  m_facts.packets = host.packets();
  // The order of the two tests matters: without an output relay, PrepareOutput has filled
  // m_replacing, so it can be dereferenced.
  m_facts.partialOutput = (m_outputRelay || m_replacing->writesInPlace()) && host.packets() > 0;
  if (outOfMemory)
    m_facts.result = Result::NoMemory;
  else
    Judge(outputError, inputError);
}

// What became of the input, the most telling reason first: an interrupt,
// then a failed file, then what the run returned. A stop ranks below the file
// errors: a relay that cannot write to standard output stops the run too, and
// its reason is the one to tell.
void InputConversion::Judge(int outputError, int inputError) {
  // The test of m_fileError must stay above those that read *m_outcome, which has no value when
  // RunOutput threw. The packet count is asked before the cuts, so an input without packets gives
  // NoPackets even when parts were asked for.
  if (InterruptSignal() != 0)
    // NOLINTNEXTLINE(bugprone-branch-clone): the same result at two ranks
    m_facts.result = Result::Interrupted;
  else if (outputError != 0)
    FailOnOutput(Action::Write, outputError);
  else if (m_fileError)
    Fail(ActionOf(m_fileError->operation()), NameOf(m_fileError->path()), m_fileError->systemError());
  else if (m_notForDvd)
    m_facts.result = Result::NotForDvd;
  else if (m_containerError) {
    // Error number 0 says that the system gave no reason; the container's text takes its place.
    FailOnOutput(Action::Write, 0);
    m_facts.failure.reason = *m_containerError;
  } else if (inputError != 0)
    FailOnInput(Action::Read, inputError);
  else if (*m_outcome == RunOutcome::InputNotOpened)
    FailOnInput(Action::Open, m_failedFile ? m_failedFile->systemError : 0);
  else if (*m_outcome == RunOutcome::OutputNotCreated)
    Fail(Action::Create, m_failedFile ? NameOf(m_failedFile->path) : m_job.output,
         m_failedFile ? m_failedFile->systemError : 0);
  else if (*m_outcome == RunOutcome::ConverterUnavailable)
    m_facts.result = Result::NoMemory;
  else if (*m_outcome == RunOutcome::Stopped)
    m_facts.result = Result::Interrupted;
  else if (m_facts.packets == 0)
    m_facts.result = Result::NoPackets;
  else if (m_facts.cut && m_facts.cut->outside)
    m_facts.result = Result::PartOutside;
  else if (m_nothingToWrite)
    m_facts.result = m_facts.cut ? Result::NothingKept : Result::NothingToWrite;
  else
    m_facts.result = *m_outcome == RunOutcome::FormatError ? Result::DamagedPacket : Result::Converted;
}

// The output takes its name only when the run finished it; on every other
// way the temporary file goes, and a file already there stays as it was.
void InputConversion::Settle() {
  // Standard output has no temporary file and no name to take.
  if (!m_replacing)
    return;
  // A damaged packet still leaves an output worth its name, so that result is committed like a
  // full conversion.
  if (m_facts.result != Result::Converted && m_facts.result != Result::DamagedPacket) {
    m_replacing->Abandon();
    if (m_replacingAudio)
      m_replacingAudio->Abandon();
    return;
  }
  // The main output is renamed first. If that fails, the second is abandoned too, so neither takes
  // its name.
  if (!m_replacing->Commit()) {
    FailOnOutput(Action::Rename, m_replacing->systemError());
    if (m_replacingAudio)
      m_replacingAudio->Abandon();
    return;
  }
  // The main output already has its name by now and keeps it; a failure here only turns the result
  // into Failed.
  if (m_replacingAudio && !m_replacingAudio->Commit())
    Fail(Action::Rename, m_job.audioOutput, m_replacingAudio->systemError());
}

// The name the user gave to the file the run opened by path.
const std::string& InputConversion::NameOf(const std::string& openedPath) const {
  // A relay's path such as /dev/fd/5 turns back into "-" here, which Fail then marks as a stream.
  // Whatever matches neither write path counts as the input.
  if (openedPath == m_writePath)
    return m_job.output;
  // The test for an empty path keeps a run with one output from matching an empty openedPath to an
  // audio file it does not have.
  if (!m_audioWritePath.empty() && openedPath == m_audioWritePath)
    return m_job.audioOutput;
  return m_job.input;
}

} // namespace korvane::cli
