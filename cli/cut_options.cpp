/*
 * Turns the one cut option given into line.cuts, or returns the text of a usage error; an empty
 * text means success throughout. The text of --keep and --remove goes straight to the parser,
 * while an EDL is first read from its file with a bound on its size. What the parser refuses is
 * worded here with the option, or with the file and line. The time helpers at the end go the other
 * way, from ticks to text.
 */
#include "cli/cut_options.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "cli/command_line.h"

namespace korvane::cli {
namespace {

using Kind = cutting::CutListError::Kind;

constexpr const char* kTimeForm = "[[HH:]MM:]SS[.fff]";

std::string PartsError(const char* option, const cutting::CutListError& error) {
  switch (error.kind) {
  case Kind::EmptyPart: return std::string(option) + " part \"" + error.text + "\" does not end after it begins";
  case Kind::TooLarge: return std::string(option) + " takes at most " + std::to_string(cutting::kMostParts) + " parts";
  case Kind::BadPart:
  case Kind::BadEdlLine:
  case Kind::NotText: break;
  }
  // The kinds that break out of the switch share this wording, which shows the expected form
  // beside the refused text.
  return std::string(option) + " takes START-END[,START-END...] with times as " + kTimeForm + ", not \"" + error.text +
         "\"";
}

std::string EdlError(const std::string& file, const cutting::CutListError& error) {
  const std::string where = "--edl \"" + file + "\", line " + std::to_string(error.line) + ": ";
  switch (error.kind) {
  case Kind::BadEdlLine:
    return where + "\"" + error.text + "\" is not START END ACTION with times in seconds; nothing cut";
  case Kind::EmptyPart: return where + "\"" + error.text + "\" ends before it begins; nothing cut";
  case Kind::NotText: return where + "holds bytes that no text file holds; nothing cut";
  case Kind::TooLarge:
    // One kind stands for both limits, so the text names both; the byte limit is divided down to
    // whole MiB.
    return where + "more than " + std::to_string(cutting::kMostParts) + " parts or " +
           std::to_string(cutting::kMostEdlBytes / 1024 / 1024) + " MiB; nothing cut";
  case Kind::BadPart: break;
  }
  return where + "refused; nothing cut";
}

// The whole file, up to one byte over the limit; an error text when it cannot be read.
std::string ReadSmallFile(const std::string& path, std::string& content) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return "--edl cannot open \"" + path + "\": " + std::system_category().message(errno);
  char block[65536];
  // The loop goes on at exactly the limit, so a file that is too long leaves content longer than
  // the limit instead of passing as one that just fits. One read adds at most 65536 bytes, which
  // bounds how far past it content can grow.
  while (content.size() <= cutting::kMostEdlBytes) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      // Saved first, because close may change errno before the message is built.
      const int error = errno;
      ::close(descriptor);
      return "--edl cannot read \"" + path + "\": " + std::system_category().message(error);
    }
    if (got == 0)
      break;
    content.append(block, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return {};
}

std::string TakeEdl(CommandLine& line) {
  std::string content;
  if (std::string error = ReadSmallFile(*line.edl, content); !error.empty())
    return error;
  const auto parsed = cutting::ParseEdl(content);
  if (const auto* error = std::get_if<cutting::CutListError>(&parsed))
    return EdlError(*line.edl, *error);
  const auto& edl = std::get<cutting::EdlParts>(parsed);
  line.cuts = cutting::RemovingParts(edl.removed);
  line.edlIgnoredLines = edl.ignoredLines;
  return {};
}

} // namespace

std::string TakeCutOptions(CommandLine& line) {
  // Counts the options present: --keep together with --edl gives 2 and is refused.
  if (int{line.keep.has_value()} + int{line.remove.has_value()} + int{line.edl.has_value()} > 1)
    return "--keep, --remove and --edl each give the parts: give one of them";
  if (line.edl)
    return TakeEdl(line);
  // Without a cut option line.cuts stays as it was, which is no error.
  if (!line.keep && !line.remove)
    return {};
  const char* option = line.keep ? "--keep" : "--remove";
  const auto parsed = cutting::ParseParts(line.keep ? *line.keep : *line.remove);
  if (const auto* error = std::get_if<cutting::CutListError>(&parsed))
    return PartsError(option, *error);
  const auto& parts = std::get<std::vector<cutting::TimeRange>>(parsed);
  line.cuts = line.keep ? cutting::KeepingParts(parts) : cutting::RemovingParts(parts);
  return {};
}

std::string CutTimeText(std::int64_t ticks) {
  // Adding half a millisecond in ticks rounds to the nearest one. At 90000 ticks a second that is
  // 45, so 3645 ticks (40.5 ms) give 41. Rounding before the split into fields lets 59.9996 s
  // carry over to 1:00.000.
  const long long ms = (ticks + cutting::kTicksPerSecond / 2000) * 1000 / cutting::kTicksPerSecond;
  char text[48];
  if (ms >= 3600000)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
  else if (ms >= 60000)
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  else
    std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return text;
}

std::string CutPartText(const cutting::TimeRange& part) {
  // kRecordingEnd is a marker and not a time, so it must not reach CutTimeText.
  return CutTimeText(part.start) + "-" + (part.end == cutting::kRecordingEnd ? "end" : CutTimeText(part.end));
}

} // namespace korvane::cli
