/*
 * Turns the analysis gathered during a conversion into the closing words of its result line,
 * editing a copy of the report so that the analyzer's findings stay whole.
 */
#include "cli/recording_findings.h"

#include "cli/report_text.h"

namespace korvane::cli {

std::string RecordingFindings::Text(std::optional<std::int64_t> mendedDuration) const {
  report::RecordingReport report = m_analyzer.Report();
  if (mendedDuration)
    report.duration = mendedDuration;
  report.damage.formatErrorAt.reset();
  report.damage.oversizedPackets = 0;
  report.damage.truncatedTailBytes = 0;
  return ConversionFindings(report);
}

} // namespace korvane::cli
