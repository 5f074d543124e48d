#include "outputs/recording_survey.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "cutting/key_pictures.h"
#include "pva/pva_packet.h"
#include "runs/damage_survey.h"

namespace korvane {
namespace {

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

} // namespace

RecordingSurvey SurveyRecording(const std::string& path, bool keyPictures) {
  RecordingSurvey survey;
  AnalyzingHost host;
  DiscardedUnits discarded;
  cutting::KeyPictureTimes keyTimes;
  RunResult result =
      SurveyDamage(host, RunFile{path, -1}, keyPictures ? static_cast<streams::AccessUnitSink&>(keyTimes) : discarded);
  if (result.outcome == RunOutcome::InputNotOpened) {
    survey.unopened = result.failedFile ? std::move(result.failedFile) : FailedFile{path, 0};
    return survey;
  }
  survey.size = result.end.offset;
  survey.report = host.Report();
  survey.mends = std::move(result.mends);
  NoteWherePlainReadingStops(path, survey.mends, survey.report.damage);
  if (keyPictures)
    survey.keyPictures = keyTimes.Times();
  return survey;
}

} // namespace korvane
