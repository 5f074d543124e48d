#include "cli/info_command.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/ordered_workers.h"
#include "cli/report_json.h"
#include "cli/report_text.h"
#include "outputs/recording_survey.h"
#include "platform/file.h"

namespace korvane::cli {
namespace {

struct Reading {
  std::uint64_t size = 0;
  report::RecordingReport report;
  mending::MendTally mends;
  std::optional<std::vector<std::int64_t>> keyPictures; // --keyframes
  std::string error;                                    // why the recording could not be read; empty when it was
};

Reading Read(const std::string& path, bool keyPictures) {
  Reading reading;
  try {
    RecordingSurvey survey = SurveyRecording(path, keyPictures);
    if (survey.unopened) {
      reading.error = "cannot open \"" + path + "\": " + std::strerror(survey.unopened->systemError);
      return reading;
    }
    reading.size = survey.size;
    reading.report = std::move(survey.report);
    reading.mends = std::move(survey.mends);
    reading.keyPictures = std::move(survey.keyPictures);
  } catch (const FileError& error) {
    reading.error = DescribeFileError(error);
  }
  return reading;
}

} // namespace

int RunInfo(const CommandLine& line, std::FILE* out, std::FILE* errors) {
  bool allRead = true;
  nlohmann::ordered_json reports = nlohmann::ordered_json::array();
  // Up to -j recordings are read at once; their reports come in the order of
  // the command line all the same.
  std::vector<Reading> readings(line.inputs.size());
  ItemCalls calls;
  calls.work = [&](std::size_t item) { readings[item] = Read(line.inputs[item], line.keyframes); };
  calls.deliver = [&](std::size_t item) {
    const std::string& path = line.inputs[item];
    const Reading reading = std::move(readings[item]);
    if (!reading.error.empty()) {
      allRead = false;
      std::fprintf(errors, "%s: %s\n", path.c_str(), reading.error.c_str());
      if (line.json)
        reports.push_back({{"file", path}, {"error", reading.error}});
      return;
    }
    if (line.json) {
      reports.push_back(ReportJson(path, reading.size, reading.report, reading.mends));
      if (reading.keyPictures)
        reports.back()["key_pictures"] = KeyPicturesJson(*reading.keyPictures);
    } else
      std::fputs(ReportText(path, reading.size, reading.report, reading.mends).c_str(), out);
  };
  RunInItemOrder(line.inputs.size(), line.jobs, calls);
  if (line.json) {
    // File names need not be UTF-8; bytes that are not show as U+FFFD.
    const std::string text = reports.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
  }
  return allRead ? 0 : 1;
}

} // namespace korvane::cli
