#include "cli/result_line.h"

#include <cstdio>
#include <system_error>

#include "cli/command_line.h"

namespace korvane::cli {
namespace {

using Result = ConversionFacts::Result;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string OutputName(const ConversionFacts& facts) {
  return facts.output == kStandardStream ? "standard output" : Quoted(facts.output);
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// A recording cut short: the end of the file fell inside a header, whose
// bytes cannot make a packet, or inside a payload, which was handed on.
std::string CutShortWarning(const InputEnd& end) {
  if (end.cutShortBytes == 0)
    return {};
  if (!end.tailHandedOn)
    return "; warning: cut short inside a packet header, its last " + Bytes(end.cutShortBytes) + " were left out";
  return "; warning: cut short inside its last packet, whose " + Bytes(end.cutShortBytes) +
         " were converted, none left out";
}

std::string DescribeFailure(const FileFailure& failure) {
  static constexpr const char* kVerbs[] = {"open", "read", "create", "write", "close", "rename the finished output to"};
  std::string text = std::string("cannot ") + kVerbs[static_cast<int>(failure.action)] + " ";
  if (failure.stream)
    text += failure.action == FileFailure::Action::Read ? "standard input" : "standard output";
  else
    text += Quoted(failure.file);
  if (failure.systemError != 0)
    text += ": " + std::system_category().message(failure.systemError);
  return text;
}

std::string DescribeRefusal(const Refusal& refusal) {
  switch (refusal.kind) {
  case Refusal::Kind::OwnOutput: return "refused: the output " + Quoted(refusal.other) + " is the input itself";
  case Refusal::Kind::NamedTwice: return "refused: named twice";
  case Refusal::Kind::SameFileAs: return "refused: the same file as " + Quoted(refusal.other);
  case Refusal::Kind::OutputOf: return "refused: it is the output of " + Quoted(refusal.other);
  }
  return "refused";
}

std::string DescribeInterruption(const ConversionFacts& facts) {
  std::string text = "interrupted at byte " + std::to_string(facts.BytesRead());
  if (facts.partialOutput)
    return text + "; " + OutputName(facts) + " holds the stream up to there";
  if (facts.output == kStandardStream)
    return text;
  return text + "; " + OutputName(facts) + " is left as it was";
}

std::string DescribeResult(const ConversionFacts& facts) {
  switch (facts.result) {
  case Result::Converted: return "converted to " + OutputName(facts) + CutShortWarning(facts.end);
  case Result::DamagedPacket:
    return "stopped at a damaged packet at byte " + std::to_string(facts.end.offset) + "; " + OutputName(facts) +
           " holds everything before it";
  case Result::NoPackets: return "holds no PVA packets";
  case Result::NotPva: return "not a PVA recording";
  case Result::Failed: return DescribeFailure(facts.failure);
  case Result::NoMemory: return "not enough memory for the converter";
  case Result::Refused: return DescribeRefusal(facts.refusal);
  case Result::Skipped: return "skipped: " + OutputName(facts) + " exists";
  case Result::Interrupted: return DescribeInterruption(facts);
  }
  return {};
}

} // namespace

std::string ComposeResultLine(const ConversionFacts& facts) {
  std::string line = DisplayedInputName(facts.input) + ": " + DescribeResult(facts);
  const bool finished = facts.result == Result::Converted || facts.result == Result::DamagedPacket;
  if (finished && !facts.findings.empty())
    line += "; " + facts.findings;
  return line;
}

std::string DisplayedInputName(const std::string& input) { return input == kStandardStream ? "standard input" : input; }

void BatchTally::Add(const ConversionFacts& facts) {
  if (facts.result == Result::Converted)
    ++converted;
  else if (facts.result == Result::Skipped)
    ++skipped;
  else
    ++failed;
  bytes += facts.BytesRead();
}

std::string ComposeSummaryLine(const BatchTally& tally) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", tally.seconds);
  std::string line = "korvane-cli: " + std::to_string(tally.converted) + " converted, " + std::to_string(tally.failed) +
                     " failed, " + std::to_string(tally.skipped) + " skipped";
  if (tally.notStarted > 0)
    line += ", " + std::to_string(tally.notStarted) + " not started";
  return line + "; " + Bytes(tally.bytes) + " in " + time;
}

} // namespace korvane::cli
