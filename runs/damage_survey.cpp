#include "runs/damage_survey.h"

#include "runs/access_unit_run.h"

namespace korvane {
namespace {

// Takes the pictures and audio frames and lets them go.
class DiscardedUnits final : public UnitOutput, private streams::AccessUnitSink {
public:
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return *this; }
  void Close() override {}
  void Remove() noexcept override {}

private:
  void Begin(const streams::StreamSet&) override {}
  void WritePicture(const streams::Picture&) override {}
  void WriteAudioFrame(const streams::AudioFrame&) override {}
  void End() override {}
};

} // namespace

RunResult SurveyDamage(RunHost& host, const RunFile& input) {
  DiscardedUnits output;
  return RunAccessUnits(host, input, output, ReadPolicy::Resync);
}

} // namespace korvane
