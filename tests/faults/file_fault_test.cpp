// The runs against files that really fail: a full device, a file size limit,
// an input that is a directory, an output folder that does not exist, an
// empty input path. A failed write leaves the run at once (no end code, no
// "Ready!", both files closed, the converter's blocks given back); an open
// failure shows its message and creates nothing. No other file is touched.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "child_run.h"
#include "support/conversion_runs.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// A recording both runs turn into real output: per frame an audio PES packet
// with a time stamp, then 18,000 bytes of video over three packets.
Bytes Recording(int frames) {
  Bytes recording;
  for (int i = 0; i < frames; ++i) {
    const auto pts = static_cast<std::uint32_t>(90000 + 2160 * i);
    recording = test::Concat({recording, test::PvaPacket(2, 0x10, test::AudioPes(pts, test::Pattern(400, 1))),
                              test::VideoPacketWithPts(pts + 3600, 0, test::Pattern(6000, 2)),
                              test::VideoPacket(test::Pattern(6000, 3)), test::VideoPacket(test::Pattern(6000, 4))});
  }
  return recording;
}

struct RunCase {
  const char* name;
  test::ConversionCall run;
};

const RunCase kRuns[] = {{"Elementary", &test::RunElementary}, {"Program", &test::RunProgram}};

enum class Expect { WriteError, InputNotOpened, OutputNotCreated };

constexpr const char* kTheFolder = "<folder>"; // the temporary folder itself as the input

struct FaultCase {
  const char* name;
  int frames;
  const char* input;  // in the temporary folder; "" is the empty path
  const char* output; // in the temporary folder, or absolute
  std::optional<rlim_t> fileSizeLimit;
  Expect expect;
  int systemError; // of the failed write or open
};

const FaultCase kFaults[] = {
    {"FullDevice", 4, "rec.pva", "/dev/full", std::nullopt, Expect::WriteError, ENOSPC},
    // More than the file layer's block before the limit: the failure comes from
    // a write in the middle of the run.
    {"SizeLimitMidRun", 40, "rec.pva", "rec.out", 300000, Expect::WriteError, EFBIG},
    // All output fits the block: the failure comes when it is flushed at close.
    {"SizeLimitAtClose", 2, "rec.pva", "rec.out", 1000, Expect::WriteError, EFBIG},
    {"InputIsADirectory", 2, kTheFolder, "rec.out", std::nullopt, Expect::InputNotOpened, EISDIR},
    {"OutputFolderMissing", 2, "rec.pva", "missing/rec.out", std::nullopt, Expect::OutputNotCreated, ENOENT},
    {"EmptyInputPath", 2, "", "rec.out", std::nullopt, Expect::InputNotOpened, ENOENT},
};

// Test names carry these; the default printer would dump their bytes.
void PrintTo(const RunCase& kind, std::ostream* os) { *os << kind.name; }
void PrintTo(const FaultCase& fault, std::ostream* os) { *os << fault.name; }

// Every file under a folder with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const std::string& folder) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
  return files;
}

class FileFaultTest : public ::testing::TestWithParam<std::tuple<RunCase, FaultCase>> {
protected:
  std::string InFolder(const char* name) const {
    if (name == std::string(kTheFolder))
      return m_dir.path();
    if (*name == '\0' || *name == '/')
      return name;
    return m_dir.File(name);
  }

  // What the run writes when nothing fails.
  static Bytes UndisturbedOutput(const RunCase& kind, const Bytes& recording) {
    test::TempDir dir;
    test::WriteFile(dir.File("rec.pva"), recording);
    test::RecordingHost host;
    kind.run(host, dir.File("rec.pva"), dir.File("rec.out"), BlockAllocator::Heap());
    return test::ReadFile(dir.File("rec.out"));
  }

  test::TempDir m_dir;
};

TEST_P(FileFaultTest, EndsAsAFileFaultMust) {
  const RunCase& kind = std::get<0>(GetParam());
  const FaultCase& fault = std::get<1>(GetParam());
  if (fault.output == std::string("/dev/full") && !fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full here";

  const Bytes recording = Recording(fault.frames);
  test::WriteFile(m_dir.File("rec.pva"), recording);
  test::WriteFile(m_dir.File("neighbour.mpg"), test::Pattern(100)); // a bystander
  const std::string input = InFolder(fault.input);
  const std::string output = InFolder(fault.output);
  const auto before = Snapshot(m_dir.path());

  const test::ChildReport report = test::RunInChild(
      [&](RunHost& host, BlockAllocator& allocator) { return kind.run(host, input, output, allocator); },
      fault.fileSizeLimit);

  EXPECT_EQ(report.liveBlocks, 0) << "the converter was not destroyed";
  EXPECT_EQ(report.descriptorsLeftOpen, 0) << "a file was left open";
  auto after = Snapshot(m_dir.path());

  switch (fault.expect) {
  case Expect::WriteError: {
    ASSERT_TRUE(report.threw) << "the run did not fail";
    EXPECT_EQ(report.operation, static_cast<int>(FileError::Operation::Write));
    EXPECT_EQ(report.systemError, fault.systemError);
    EXPECT_EQ(report.path, output);
    EXPECT_EQ(report.errorText, "Writing to \"" + output + "\" failed: " + std::strerror(fault.systemError));
    if (fault.fileSizeLimit) {
      const Bytes whole = UndisturbedOutput(kind, recording);
      ASSERT_GT(whole.size(), *fault.fileSizeLimit) << "the recording is too small to reach the limit";
      const Bytes written = test::ReadFile(output);
      EXPECT_EQ(written, test::Slice(whole, 0, *fault.fileSizeLimit))
          << "the output holds what fitted, and nothing was written after the failure";
      after.erase(output);
    }
    break;
  }
  case Expect::InputNotOpened:
  case Expect::OutputNotCreated: {
    ASSERT_FALSE(report.threw) << report.errorText;
    const bool badInput = fault.expect == Expect::InputNotOpened;
    EXPECT_EQ(report.outcome, static_cast<int>(badInput ? RunOutcome::InputNotOpened : RunOutcome::OutputNotCreated));
    EXPECT_EQ(report.failedPath, badInput ? input : output);
    EXPECT_EQ(report.failedError, fault.systemError);
    EXPECT_FALSE(fs::exists(output));
    break;
  }
  }
  EXPECT_EQ(after, before) << "a file other than the output was touched";
  EXPECT_EQ(test::ReadFile(m_dir.File("rec.pva")), recording);
}

INSTANTIATE_TEST_SUITE_P(BothRuns, FileFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

} // namespace
} // namespace korvane
