#pragma once

#include <cstdint>
#include <string>

#include "cli/conversion_facts.h"

namespace korvane::cli {

// The one line that ends an input: its name, then what became of it, and for
// a finished output what the recording's analysis found.
//   rec.pva: converted to "rec.pva.mpg"; 4.010 s
//   rec.pva: stopped at a damaged packet at byte 81920; "rec.pva.mpg" holds everything before it
//   rec.pva: cannot open "rec.pva": No such file or directory
std::string ComposeResultLine(const ConversionFacts& facts);
// -v: the lines after it, one per mend the conversion made, each beginning
// with the input's name ("rec.pva: mend: 1.03 s of audio filled at 1.8 s");
// empty when nothing was mended.
std::string ComposeMendLines(const ConversionFacts& facts);
// "standard input" for "-", else the name as given.
std::string DisplayedInputName(const std::string& input);

// The closing line of a batch of more than one input.
struct BatchTally {
  int converted = 0;
  int failed = 0;
  int skipped = 0;
  int notStarted = 0;   // left when an interrupt ended the batch
  int partsOutside = 0; // of the failed: refused for a part beyond the recording, a usage error
  std::uint64_t bytes = 0;
  double seconds = 0;

  void Add(const ConversionFacts& facts);
};
//   korvane-cli: 3 converted, 1 failed, 0 skipped; 1528037376 bytes in 2.1 s
std::string ComposeSummaryLine(const BatchTally& tally);

} // namespace korvane::cli
