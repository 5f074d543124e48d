#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/output_choice.h"

namespace korvane::app {

// One entry of the format drop-down beside Convert to:.
struct DialogFormat {
  std::string_view label;       // what the drop-down shows
  std::string_view key;         // how the choice is remembered between runs
  std::string_view description; // the entry's tool tip
  outputs::OutputChoice choice;
};

// The kinds korvane-cli writes, in the drop-down's order; the first, the
// program stream, is the dialog's own default. Every kind but the program
// stream mends damage, as the command line does by default.
const std::vector<DialogFormat>& DialogFormats();

// The entry remembered under key; the program stream for a key not known
// (a setting left by another version, or edited by hand).
std::size_t FormatIndexOfKey(std::string_view key);

// The files a conversion of input into choice writes: beside the input, or
// in folder under the input's last name part when a folder is given; the
// input's whole name with the kind's extension appended, as korvane-cli -d
// names them.
std::vector<std::string> DialogOutputPaths(const outputs::OutputChoice& choice, const std::string& input,
                                           const std::string& folder);

} // namespace korvane::app
