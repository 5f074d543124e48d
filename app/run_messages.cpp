#include "app/run_messages.h"

#include <string_view>

namespace korvane::app {
namespace {

// Puts path in place of the "%s" of a message pattern.
std::string WithPath(std::string_view pattern, std::string_view path) {
  std::string text(pattern);
  if (const auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, path);
  return text;
}

// The program stream's texts name the file; the elementary stream's do not.
struct KindTexts {
  std::string inputNotOpened;
  std::string outputNotCreated;
  std::string_view formatError;
};

KindTexts TextsFor(const RunRequest& request) {
  if (request.kind == RunKind::ElementaryStream)
    return {"File Error", "File Error", "Format Error"};
  return {WithPath("Cannot open PVA input file:\n\"%s\"", request.input.path),
          WithPath("Cannot open MPG output file:\n%s", request.output.path), "FormatFehler"};
}

} // namespace

RunMessages DescribeRun(const RunRequest& request, const RunResult& result) {
  RunMessages messages;
  // The converter asks for its buffers before anything is opened.
  if (result.converterUnavailable)
    messages.boxes.emplace_back("Memory Error!");
  KindTexts texts = TextsFor(request);
  switch (result.outcome) {
  case RunOutcome::InputNotOpened:
    messages.boxes.push_back(std::move(texts.inputNotOpened));
    messages.chooseInputAgain = request.kind == RunKind::ProgramStream;
    break;
  case RunOutcome::OutputNotCreated: messages.boxes.push_back(std::move(texts.outputNotCreated)); break;
  case RunOutcome::FormatError:
    messages.boxes.emplace_back(texts.formatError);
    messages.boxes.emplace_back("Ready!");
    break;
  case RunOutcome::Converted:
  case RunOutcome::ConverterUnavailable: messages.boxes.emplace_back("Ready!"); break;
  case RunOutcome::Stopped: break;
  }
  return messages;
}

std::string DescribeOutputNotCreated(const RunRequest& request) { return TextsFor(request).outputNotCreated; }

} // namespace korvane::app
