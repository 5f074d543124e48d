#pragma once

#include <vector>

#include "cli/command_line.h"
#include "cli/conversion_facts.h"
#include "cli/input_conversion.h"

namespace korvane::cli {

// One input of the command and what is to become of it, decided before
// anything is converted.
struct PlannedInput {
  enum class Decision { Convert, Refuse, Skip };
  ConversionJob job;
  Decision decision = Decision::Convert;
  Refusal refusal; // Refuse
};

// Names each input's output and refuses what would destroy an input: an
// input named twice (by the same name or another one of the same file), an
// input that is the output of another input of the command, and an input
// that is its own output. With -n an input whose output exists is skipped.
std::vector<PlannedInput> PlanBatch(const CommandLine& line);

// The facts of an input that is not converted, for its result line.
ConversionFacts FactsOfUnconverted(const PlannedInput& planned);

} // namespace korvane::cli
