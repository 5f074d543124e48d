#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mending/mend_tally.h"
#include "report/recording_report.h"

namespace korvane::cli {

// The report on one recording as a JSON object; its field names are fixed for
// scripts. Time stamps in 90 kHz ticks, times in seconds.
// mends: what the mending outputs find and mend in it.
nlohmann::ordered_json ReportJson(const std::string& file, std::uint64_t size, const report::RecordingReport& report,
                                  const mending::MendTally& mends);
// --keyframes: the times at which cuts can fall, in seconds from the first picture shown.
nlohmann::ordered_json KeyPicturesJson(const std::vector<std::int64_t>& ticks);

} // namespace korvane::cli
