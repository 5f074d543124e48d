#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::cli {

struct CommandLine {
  bool elementaryStream = false; // --m2v
  bool info = false;             // --info: report on each recording, convert nothing
  bool json = false;             // --json, with --info
  bool help = false;
  bool version = false;
  std::optional<std::string> output; // -o, with a single input only
  std::vector<std::string> inputs;
};

// Parses argv; on a usage error returns nothing and sets error.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);

std::string UsageText();

} // namespace korvane::cli
