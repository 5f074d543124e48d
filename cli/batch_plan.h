#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/conversion_facts.h"
#include "cli/input_conversion.h"

namespace korvane::cli {

// One input of the command and what is to become of it, decided before
// anything is converted.
struct PlannedInput {
  enum class Decision { Convert, Skip };
  ConversionJob job;
  Decision decision = Decision::Convert;
};

struct BatchPlan {
  std::vector<PlannedInput> inputs;
  // Set when two items of the command would destroy one another's file: an
  // input named twice (by the same name, or another name of the same file),
  // an input that is the output of an input, two inputs writing the same
  // output. The line that names both; the command is then refused whole.
  std::optional<std::string> conflict;
};

// Names each input's output and looks for conflicts among all the command's
// files at once, whatever their order, so that nothing is written when one
// is there. With -n an input whose output exists is skipped.
BatchPlan PlanBatch(const CommandLine& line);

// The facts of an input that is not converted, for its result line.
ConversionFacts FactsOfUnconverted(const PlannedInput& planned);

} // namespace korvane::cli
