#include "cli/command_line.h"

#include <string_view>

namespace korvane::cli {
namespace {

// --info reads and reports; it writes no output to choose or name.
const char* InfoClash(const CommandLine& line) {
  if (line.json && !line.info)
    return "--json goes with --info";
  if (line.info && (line.elementaryStream || line.output))
    return "--info converts nothing: it takes neither --m2v nor -o";
  return nullptr;
}

} // namespace

std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      line.inputs.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--m2v") {
      line.elementaryStream = true;
    } else if (arg == "--info") {
      line.info = true;
    } else if (arg == "--json") {
      line.json = true;
    } else if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) {
        error = "option " + std::string(arg) + " needs a file name";
        return std::nullopt;
      }
      line.output = argv[++i];
    } else if (arg.starts_with("--output=")) {
      line.output = std::string(arg.substr(9));
    } else {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  if (line.help || line.version)
    return line;
  if (line.inputs.empty()) {
    error = "no input file given";
    return std::nullopt;
  }
  if (const char* clash = InfoClash(line)) {
    error = clash;
    return std::nullopt;
  }
  if (line.output && line.inputs.size() != 1) {
    error = "-o takes a single input file";
    return std::nullopt;
  }
  return line;
}

std::string UsageText() {
  return "Usage: korvane-cli [--m2v] [-o OUT] FILE...\n"
         "       korvane-cli --info [--json] FILE...\n"
         "Converts PVA recordings into MPEG-2 program streams.\n"
         "\n"
         "  FILE        a PVA recording; the output is FILE.mpg (FILE.m2v with --m2v)\n"
         "  --m2v       write the bare MPEG video elementary stream instead\n"
         "  -o OUT      write to OUT instead (one input only)\n"
         "  --info      report what each recording holds (formats, duration, gaps,\n"
         "              damage) on standard output; convert nothing\n"
         "  --json      with --info: one JSON array, an object per recording\n"
         "  -h, --help  show this text\n"
         "  --version   show the version\n"
         "\n"
         "Example: korvane-cli samples/testcard-pal.pva   (writes samples/testcard-pal.pva.mpg)\n"
         "\n"
         "Messages go to standard error; a progress bar is drawn there when it is a\n"
         "terminal. The exit status is 0 only when every file converted cleanly.\n";
}

} // namespace korvane::cli
