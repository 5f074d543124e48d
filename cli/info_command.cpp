#include "cli/info_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/ordered_workers.h"
#include "cli/report_json.h"
#include "cli/report_text.h"
#include "platform/file.h"
#include "pva/pva_packet.h"
#include "report/recording_analyzer.h"
#include "runs/damage_survey.h"
#include "runs/key_picture_run.h"

namespace korvane::cli {
namespace {

struct Reading {
  std::uint64_t size = 0;
  report::RecordingReport report;
  mending::MendTally mends;
  std::optional<std::vector<std::int64_t>> keyPictures; // --keyframes
  std::string error;                                    // why the recording could not be read; empty when it was
};

// Reading the key pictures shows no progress and is never stopped.
class QuietHost final : public RunHost {
public:
  void SetProgress(int /*position*/) override {}
};

// Hands each packet the survey reads to the analysis of the recording, so
// that both come from one pass.
class AnalyzingHost final : public RunHost {
public:
  void SetProgress(int) override {}
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override {
    m_analyzer.Packet(packet, length, offset);
  }
  void InputEnded(const InputEnd& end) override { m_analyzer.InputEnded(end); }
  IoThreads FileIoThreads() const override { return IoThreads::None; }

  report::RecordingReport Report() const { return m_analyzer.Report(); }

private:
  report::RecordingAnalyzer m_analyzer;
};

// The survey steps over damaged bytes; the program stream and --m2v, which
// read without mending, stop at the first of them when the header there has
// no sync bytes or announces more payload than a packet holds. Where they
// stop is told with the damage; a header that fails otherwise (a stream id or
// flag bits) does not stop them there.
void NoteWherePlainReadingStops(const std::string& path, const mending::MendTally& mends, report::Damage& damage) {
  const mending::Mend* first = nullptr;
  for (const mending::Mend& mend : mends.Records())
    if (mend.kind == mending::Mend::Kind::BytesSkipped) {
      first = &mend;
      break;
    }
  if (!first)
    return;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  std::array<std::uint8_t, PVA_HEADER_SIZE> header{};
  const ssize_t got = ::pread(descriptor, header.data(), header.size(), static_cast<off_t>(first->byte));
  ::close(descriptor);
  if (got != static_cast<ssize_t>(header.size()))
    return;
  if (!HasPvaSync(header.data())) {
    damage.formatErrorAt = first->byte;
  } else if (PvaPacketHeader::Parse(header.data()).payloadLength > PVA_MAX_PAYLOAD_SIZE) {
    damage.formatErrorAt = first->byte;
    damage.oversizedPackets = 1;
  }
}

Reading Read(const std::string& path, bool keyPictures) {
  Reading reading;
  AnalyzingHost host;
  try {
    RunResult result = SurveyDamage(host, RunFile{path, -1});
    if (result.outcome == RunOutcome::InputNotOpened) {
      const int error = result.failedFile ? result.failedFile->systemError : 0;
      reading.error = "cannot open \"" + path + "\": " + std::strerror(error);
      return reading;
    }
    reading.size = result.end.offset;
    reading.report = host.Report();
    reading.mends = std::move(result.mends);
    NoteWherePlainReadingStops(path, reading.mends, reading.report.damage);
    if (keyPictures) {
      QuietHost quiet;
      reading.keyPictures = ListKeyPictures(quiet, path);
    }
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
