#pragma once

#include <string>

#include "mending/mend_tally.h"

namespace korvane::cli {

// The result line's account of what a conversion mended, "mended: 1.08 s of
// audio filled at 7.9 s; 500 damaged bytes skipped at byte 4,709,685"; empty
// when nothing was. Each kind once, the largest or first of it named, the
// rest counted.
std::string DescribeMends(const mending::MendTally& tally);

// One mend, for -v and the JSON report's list.
std::string DescribeMend(const mending::Mend& mend);

} // namespace korvane::cli
