// Two conversions running at the same time on two threads, each with its own
// recording, files and converter, must each write what it writes alone. Under
// ThreadSanitizer any state the two share without a lock is reported.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/synthetic_recording.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::Bytes;

using RunFunction = RunOutcome (*)(RunHost&, const std::string&, const std::string&, BlockAllocator&);

// Each thread converts its recording this many times, so the two runs overlap
// for most of their length whichever thread starts first.
constexpr int kRounds = 8;

struct Lane {
  std::string input;
  std::string output;
  Bytes alone;         // the output of a run with no other run about
  int mismatches = 0;  // rounds whose output differed from it
  int unconverted = 0; // rounds that did not end as Converted
};

void ConvertRepeatedly(RunFunction run, Lane& lane, std::latch& start) {
  start.arrive_and_wait();
  for (int round = 0; round < kRounds; ++round) {
    test::RecordingHost host;
    if (run(host, lane.input, lane.output, BlockAllocator::Heap()) != RunOutcome::Converted)
      ++lane.unconverted;
    if (test::ReadFile(lane.output) != lane.alone)
      ++lane.mismatches;
  }
}

struct RunKind {
  const char* name;
  RunFunction run;
};
void PrintTo(const RunKind& kind, std::ostream* os) { *os << kind.name; }

class ConcurrentRunsTest : public ::testing::TestWithParam<RunKind> {};

TEST_P(ConcurrentRunsTest, TwoThreadsEachWriteWhatTheyWriteAlone) {
  const RunFunction run = GetParam().run;
  test::TempDir dir;
  Lane lanes[2];
  for (int i : {0, 1}) {
    lanes[i].input = dir.File("rec" + std::to_string(i) + ".pva");
    lanes[i].output = dir.File("rec" + std::to_string(i) + ".out");
    test::WriteFile(lanes[i].input, test::SyntheticRecording(static_cast<std::uint32_t>(7 + i)).File());
    test::RecordingHost host;
    ASSERT_EQ(run(host, lanes[i].input, lanes[i].output, BlockAllocator::Heap()), RunOutcome::Converted);
    lanes[i].alone = test::ReadFile(lanes[i].output);
  }
  ASSERT_NE(lanes[0].alone, lanes[1].alone) << "the two recordings must differ";

  std::latch start(2);
  std::thread first(ConvertRepeatedly, run, std::ref(lanes[0]), std::ref(start));
  std::thread second(ConvertRepeatedly, run, std::ref(lanes[1]), std::ref(start));
  first.join();
  second.join();

  for (const Lane& lane : lanes) {
    EXPECT_EQ(lane.unconverted, 0) << lane.input;
    EXPECT_EQ(lane.mismatches, 0) << lane.input;
  }
}

INSTANTIATE_TEST_SUITE_P(BothRuns, ConcurrentRunsTest,
                         ::testing::Values(RunKind{"ProgramStream", &RunProgramStream},
                                           RunKind{"ElementaryStream", &RunElementaryStream}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
