/*
 * Turns the result of a conversion into the message boxes the dialog shows. DescribeRun and
 * DescribeOutputRun both end in Describe, which maps a run's outcome to boxes with the texts
 * TextsFor picks for the kind of output. DescribeOutputRun first looks for results that Describe
 * does not know, such as a DVD refusal or a missing container module. Nothing is kept between
 * calls.
 */
#include "app/run_messages.h"

#include <cstring>
#include <string_view>

namespace korvane::app {
namespace {

using Kind = outputs::OutputChoice::Kind;

// Puts path in place of the "%s" of a message pattern.
std::string WithPath(std::string_view pattern, std::string_view path) {
  // Replaces the first "%s" and does not look again, so a path that itself contains "%s" or other
  // percent signs is kept as it is. A pattern without the mark comes back unchanged.
  std::string text(pattern);
  if (const auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, path);
  return text;
}

// The system's reason, for the line under a failed open; none when the run
// had no reason to give.
std::string Reason(const std::optional<FailedFile>& failed) {
  // An error number of 0 means no reason was recorded; strerror would still return a text for it,
  // so it is tested first.
  return failed && failed->systemError != 0 ? std::strerror(failed->systemError) : std::string();
}

// The program stream's texts name the file; the elementary stream's do not;
// the kinds the drop-down adds name theirs without calling it MPG.
struct KindTexts {
  // These two are strings of their own because they can hold a path; formatError is a view and
  // must point to a literal.
  std::string inputNotOpened;
  std::string outputNotCreated;
  std::string_view formatError;
};

KindTexts TextsFor(Kind kind, const std::string& input, const std::string& output) {
  if (kind == Kind::ElementaryStream)
    return {"File Error", "File Error", "Format Error"};
  const std::string inputNotOpened = WithPath("Cannot open PVA input file:\n\"%s\"", input);
  if (kind == Kind::ProgramStream)
    return {inputNotOpened, WithPath("Cannot open MPG output file:\n%s", output), "FormatFehler"};
  return {inputNotOpened, WithPath("Cannot open output file:\n%s", output), "Format Error"};
}

RunMessages Describe(Kind kind, const std::string& input, const std::string& output, const RunResult& result) {
  // The memory box does not end the function: the switch below still adds the outcome's boxes, so
  // ConverterUnavailable with this flag set shows "Memory Error!" and then "Ready!".
  RunMessages messages;
  // The converter asks for its buffers before anything is opened.
  if (result.converterUnavailable)
    messages.boxes.push_back({"Memory Error!", {}});
  KindTexts texts = TextsFor(kind, input, output);
  switch (result.outcome) {
  case RunOutcome::InputNotOpened:
    messages.boxes.push_back({std::move(texts.inputNotOpened), Reason(result.failedFile)});
    // The elementary stream is the one kind that does not open the file choice again.
    messages.chooseInputAgain = kind != Kind::ElementaryStream;
    break;
  case RunOutcome::OutputNotCreated:
    messages.boxes.push_back({std::move(texts.outputNotCreated), Reason(result.failedFile)});
    break;
  case RunOutcome::FormatError:
    // Two boxes in this order: the format error, then "Ready!", since the run has ended all the
    // same.
    messages.boxes.push_back({std::string(texts.formatError), {}});
    messages.boxes.push_back({kReadyText, {}});
    break;
  case RunOutcome::Converted:
  case RunOutcome::ConverterUnavailable: messages.boxes.push_back({kReadyText, {}}); break;
  case RunOutcome::Stopped: break;
  }
  return messages;
}

Kind KindOf(RunKind kind) { return kind == RunKind::ElementaryStream ? Kind::ElementaryStream : Kind::ProgramStream; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why DVD-Video does not take the recording, in short.
std::string DvdRefusalText(const outputs::DvdResult& dvd) {
  using Reason = dvd::FormatRefusal::Reason;
  // Expects a refused result: without a format refusal the cause is taken to be the name. Reason
  // in this function is the enum and hides the file's function of that name.
  if (!dvd.refusal)
    return "the name " + Quoted(dvd.unfitName) + " cannot stand in dvdauthor's control file";
  const codec::VideoFormat& video = dvd.refusal->video;
  const std::string size = std::to_string(video.width) + "x" + std::to_string(video.height);
  // Four reasons share the sentence about the picture size. There is no default case, so a value
  // outside the list falls through to the empty text at the end.
  switch (dvd.refusal->reason) {
  case Reason::NoVideo: return "it holds no video, which a DVD-Video title needs";
  case Reason::Width:
  case Reason::Height:
  case Reason::Mpeg1Size:
  case Reason::WideAtNarrow: return "its picture size " + size + " is not one DVD-Video takes";
  case Reason::FrameRate: return "its frame rate at " + size + " is not one DVD-Video takes";
  case Reason::Aspect: return "its aspect ratio is neither 4:3 nor 16:9";
  case Reason::VideoBitRate: return "its video bit rate is above DVD-Video's 9.8 Mbit/s";
  case Reason::AudioLayer: return "its audio is not MPEG audio Layer II";
  case Reason::AudioSampleRate: return "its audio is not sampled at 48 kHz";
  }
  return {};
}

std::string ModuleFailureText(const outputs::ModuleFailure& failure) {
  // detail plays a different part in each case: the cause after a colon, the whole sentence, or
  // the name in front of "is not installed".
  switch (failure.reason) {
  case outputs::ModuleFailure::Reason::ProgramUnknown:
    return "the program's own path cannot be read: " + failure.detail;
  case outputs::ModuleFailure::Reason::NotLoaded: return failure.detail;
  case outputs::ModuleFailure::Reason::NotInstalled: break;
  }
  return failure.detail + " is not installed";
}

} // namespace

RunMessages DescribeRun(const RunRequest& request, const RunResult& result) {
  return Describe(KindOf(request.kind), request.input.path, request.output.path, result);
}

RunMessages DescribeOutputRun(const DialogRun& run, const outputs::OutputRunResult& result) {
  // front() on an empty list would be undefined, so a run without outputs gets an empty name.
  const std::string output = run.outputs.empty() ? std::string() : run.outputs.front();
  // The first match wins, so one of these boxes at most is shown, and it replaces what Describe
  // would say. An empty result counts just for a run that converted; a stopped or failed one goes
  // on to Describe and keeps its own words.
  RunMessages messages;
  if (result.dvd.Refused())
    messages.boxes.push_back({WithPath("Not for DVD-Video:\n\"%s\"", run.input), DvdRefusalText(result.dvd)});
  else if (result.moduleFailure)
    messages.boxes.push_back({"The container writer is missing", ModuleFailureText(*result.moduleFailure)});
  else if (result.containerError)
    messages.boxes.push_back({WithPath("Cannot write output file:\n%s", output), *result.containerError});
  else if (result.nothingToWrite && result.run.outcome == RunOutcome::Converted)
    messages.boxes.push_back(
        {WithPath("Nothing to convert in:\n\"%s\"", run.input), "no picture that decodes and no audio frame"});
  else
    messages = Describe(run.choice.kind, run.input, output, result.run);
  return messages;
}

RunBox DescribeOutputNotCreated(const DialogRun& run, const std::string& output, int systemError) {
  // For the elementary stream this text is just "File Error", so the detail is what tells the
  // cause.
  return {TextsFor(run.choice.kind, run.input, output).outputNotCreated,
          systemError != 0 ? std::strerror(systemError) : std::string()};
}

} // namespace korvane::app
