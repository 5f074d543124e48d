#pragma once

#include <cstdint>
#include <string>

#include "mending/mend_tally.h"
#include "report/recording_report.h"

namespace korvane::cli {

// The readable report on one recording: a line with its name and size, then a
// short indented line for each finding, and what the mending outputs find and
// mend in it (summed per stream, the first mends one per line).
std::string ReportText(const std::string& file, std::uint64_t size, const report::RecordingReport& report,
                       const mending::MendTally& mends);

// What a conversion's final line ends with: the duration and, when there is
// any, the damage in short ("4.010 s", "4.010 s; damage: last packet cut
// short (1,234 bytes)").
std::string ConversionFindings(const report::RecordingReport& report);

// A span of 90 kHz ticks: "4.010 s" below a minute, "2:13:20.040" above.
std::string DurationText(std::int64_t ticks);
// Who read the recording: a conversion that stopped at a damaged header, or
// the report, which reads on over it.
enum class DamageReader { Plain, Surveying };
// The damage, its parts joined by ", "; empty when there is none.
std::string DamageText(const report::Damage& damage, DamageReader reader);

} // namespace korvane::cli
