#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// "-" as an input names standard input, as an output standard output.
inline constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  bool elementaryStream = false; // --m2v
  bool noClobber = false;        // -n: skip an input whose output exists
  bool quiet = false;            // -q: errors only
  bool info = false;             // --info: report on each recording, convert nothing
  bool json = false;             // --json, with --info
  bool help = false;
  bool version = false;
  std::optional<std::string> output; // -o, with a single input only
  std::vector<std::string> inputs;

  bool ToStandardOutput() const { return output && *output == kStandardStream; }
};

// Parses argv in the usual forms: "-o FILE", "-oFILE", "--output FILE",
// "--output=FILE", flags grouped as "-nq", options anywhere among the inputs
// until "--". On a usage error returns nothing and sets error.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);

// The short form shown after a usage error.
std::string UsageSynopsis();
// The whole text of --help.
std::string HelpText();

} // namespace korvane::cli
