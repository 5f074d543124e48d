#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "mending/mend_tally.h"
#include "report/recording_report.h"

namespace korvane::cli {

// The report on one recording as a JSON object; its field names are fixed for
// scripts. Time stamps in 90 kHz ticks, times in seconds.
// mends: what the mending outputs find and mend in it.
nlohmann::ordered_json ReportJson(const std::string& file, std::uint64_t size, const report::RecordingReport& report,
                                  const mending::MendTally& mends);

} // namespace korvane::cli
