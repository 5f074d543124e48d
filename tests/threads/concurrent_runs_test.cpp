// Two conversions running at the same time on two threads, each with its own
// recording, files and converter, must each write what it writes alone. Under
// ThreadSanitizer any state the two share without a lock is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>

#include "support/conversion_runs.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/synthetic_recording.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"
#include "support/unit_recording.h"

namespace korvane {
namespace {

using test::Bytes;

using RunFunction = test::ConversionCall;

// Each thread converts its recording this many times, so the two runs overlap
// for most of their length whichever thread starts first.
constexpr int kRounds = 8;

struct Lane {
  std::string input;
  std::string output;
  Bytes alone;         // the output of a run with no other run about
  int mismatches = 0;  // rounds whose output differed from it
  int unconverted = 0; // rounds that did not end as Converted
  int unstopped = 0;   // stopped rounds that did not end as Stopped, without output
  int packets = 0;     // in the recording
};

// Every other round is stopped halfway, while the file threads of both runs
// (reading ahead, writing behind) are at work.
void ConvertRepeatedly(RunFunction run, Lane& lane, std::latch& start) {
  start.arrive_and_wait();
  for (int round = 0; round < kRounds; ++round) {
    test::RecordingHost host;
    const bool stopped = round % 2 == 1;
    if (stopped)
      host.stopBeforePacket = lane.packets / 2;
    const RunOutcome outcome = run(host, lane.input, lane.output, BlockAllocator::Heap()).outcome;
    if (stopped) {
      if (outcome != RunOutcome::Stopped || std::filesystem::exists(lane.output))
        ++lane.unstopped;
    } else {
      if (outcome != RunOutcome::Converted)
        ++lane.unconverted;
      if (test::ReadFile(lane.output) != lane.alone)
        ++lane.mismatches;
    }
  }
}

// A recording for lane i, and its packets.
struct LaneRecording {
  test::Bytes file;
  int packets = 0;
};

LaneRecording Synthetic(int lane) {
  const test::SyntheticRecording recording(static_cast<std::uint32_t>(7 + lane));
  return {recording.File(), static_cast<int>(recording.packets.size())};
}

// About 2.3 MB, nine of the file layer's blocks: stopped halfway, the reading
// thread is still some blocks ahead, or waiting for the run to give one back.
LaneRecording Units(int lane) {
  const test::UnitRecording recording(static_cast<std::uint8_t>(3 + lane), 480);
  return {recording.File(), static_cast<int>(recording.packets.size())};
}

struct RunCase {
  const char* name;
  RunFunction run;
  LaneRecording (*recording)(int lane);
};
void PrintTo(const RunCase& kind, std::ostream* os) { *os << kind.name; }

class ConcurrentRunsTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ConcurrentRunsTest, TwoThreadsEachWriteWhatTheyWriteAlone) {
  const RunFunction run = GetParam().run;
  test::TempDir dir;
  Lane lanes[2];
  for (int i : {0, 1}) {
    lanes[i].input = dir.File("rec" + std::to_string(i) + ".pva");
    lanes[i].output = dir.File("rec" + std::to_string(i) + ".out");
    const LaneRecording recording = GetParam().recording(i);
    test::WriteFile(lanes[i].input, recording.file);
    lanes[i].packets = recording.packets;
    test::RecordingHost host;
    ASSERT_EQ(run(host, lanes[i].input, lanes[i].output, BlockAllocator::Heap()).outcome, RunOutcome::Converted);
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
    EXPECT_EQ(lane.unstopped, 0) << lane.input;
  }
  EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "a reading or writing thread outlived its run";
}

INSTANTIATE_TEST_SUITE_P(
    BothRuns, ConcurrentRunsTest,
    ::testing::Values(RunCase{"ProgramStream", &test::RunProgram, &Synthetic},
                      RunCase{"ElementaryStream", &test::RunElementary, &Synthetic},
                      RunCase{"RepairedProgramStreamReadingAhead", &test::RunRepairedProgramReadingAhead, &Units},
                      RunCase{"RepairedProgramStreamOnSinkThread", &test::RunRepairedProgramOnSinkThread, &Units}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane
