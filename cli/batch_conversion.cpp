#include "cli/batch_conversion.h"

#include <algorithm>
#include <optional>

#include "cli/batch_progress.h"
#include "cli/input_conversion.h"
#include "cli/interrupt.h"
#include "cli/ordered_workers.h"
#include "cli/recording_findings.h"
#include "platform/usable_cores.h"

namespace korvane::cli {
namespace {

// What became of one planned input; its line ends with what the analysis of
// the recording found.
ConversionFacts Settle(const PlannedInput& planned, IoThreads ioThreads, unsigned coresForRun, Console* progressConsole,
                       RunObserver* follower) {
  if (planned.decision != PlannedInput::Decision::Convert)
    return FactsOfUnconverted(planned);
  RecordingFindings findings;
  std::vector<RunObserver*> observers{&findings};
  if (follower)
    observers.push_back(follower);
  ConversionJob job = planned.job;
  job.ioThreads = ioThreads;
  job.coresForRun = coresForRun;
  ConversionFacts facts = InputConversion(std::move(job), progressConsole).Run(observers);
  facts.findings = findings.Text(facts.mendedDuration);
  return facts;
}

} // namespace

BatchTally ConvertBatch(const std::vector<PlannedInput>& plan, unsigned jobs, Console& console, bool listMends) {
  const bool atOnce = jobs > 1 && plan.size() > 1;
  // A conversion keeps more than one core busy: its own, and part of another
  // with its writing thread. Where the batch alone fills the cores, each
  // converter writes on its own thread: the hand-over only costs time there.
  const unsigned cores = UsableCores();
  const IoThreads ioThreads = atOnce && jobs * 2 > cores ? IoThreads::None : IoThreads::Allowed;
  const unsigned coresForRun = atOnce ? std::max(1u, cores / jobs) : cores;
  std::optional<BatchProgress> progress;
  if (atOnce)
    progress.emplace(plan);
  // Each item's facts are written by its worker and read once it is done.
  std::vector<std::optional<ConversionFacts>> facts(plan.size());
  BatchTally tally;

  ItemCalls calls;
  calls.work = [&](std::size_t item) {
    if (InterruptSignal() != 0)
      return;
    if (!atOnce) {
      facts[item] = Settle(plan[item], ioThreads, coresForRun, &console, nullptr);
      return;
    }
    facts[item] = Settle(plan[item], ioThreads, coresForRun, nullptr, &progress->Follower(item));
    progress->Finished(item, *facts[item]);
  };
  calls.deliver = [&](std::size_t item) {
    if (!facts[item]) {
      ++tally.notStarted;
      return;
    }
    std::string line = ComposeResultLine(*facts[item]);
    if (const std::string mends = listMends ? ComposeMendLines(*facts[item]) : ""; !mends.empty())
      line += "\n" + mends; // written with the line, in one piece
    console.Report(line, facts[item]->IsError());
    tally.Add(*facts[item]);
  };
  if (atOnce)
    calls.tick = [&] { progress->Draw(console); };
  RunInItemOrder(plan.size(), jobs, calls);
  return tally;
}

} // namespace korvane::cli
