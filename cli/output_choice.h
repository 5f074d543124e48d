#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "outputs/output_choice.h"

namespace korvane::cli {

// What a conversion writes: the kind chosen by --m2v, --demux, --format or
// the extension of -o, and its options.
using OutputChoice = outputs::OutputChoice;

OutputChoice ChooseOutput(const CommandLine& line);

// The files one input's conversion writes: the input name with the output's
// extension appended (in the -d folder, when given, under the input's last
// name part), or the name -o gives (for --demux, the name that the two
// extensions are appended to; for DVD, the VOB, beside which the control file
// is named).
std::vector<std::string> OutputPaths(const OutputChoice& choice, const CommandLine& line, const std::string& input);

} // namespace korvane::cli
