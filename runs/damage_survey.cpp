#include "runs/damage_survey.h"

#include "runs/access_unit_run.h"

namespace korvane {
namespace {

// An output that writes nothing and hands the units on to a listener.
class ListenedUnits final : public UnitOutput {
public:
  explicit ListenedUnits(streams::AccessUnitSink& units) : m_units(units) {}
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return m_units; }
  void Close() override {}
  void Remove() noexcept override {}

private:
  streams::AccessUnitSink& m_units;
};

} // namespace

RunResult SurveyDamage(RunHost& host, const RunFile& input, streams::AccessUnitSink& units) {
  ListenedUnits output(units);
  return RunAccessUnits(host, input, output, ReadPolicy::Resync);
}

} // namespace korvane
