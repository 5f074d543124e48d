// The file layer against a system that stores fewer bytes than asked per
// write, one whose close() reports an error, and one whose read() fails in the
// middle of a file. Every byte must still reach the file in order; a failed
// close or read must leave the run as a FileError, with no result.
#include <gtest/gtest.h>

#include <cerrno>

#include "misbehaving_system.h"
#include "platform/file.h"
#include "support/conversion_runs.h"
#include "support/counting_allocator.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/synthetic_recording.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"
#include "support/unit_recording.h"

namespace korvane {
namespace {

using test::Bytes;
using test::MisbehavingSystem;

// Around and above the file layer's block, so both the flush of a full block
// and the write that bypasses it meet short writes.
const std::size_t kChunks[] = {1, 5000, File::kBlockSize - 3, 2 * File::kBlockSize + 5, 8, File::kBlockSize};

TEST(ShortWriteTest, FileStoresEveryByteInOrderWhenTheSystemTakesFewer) {
  test::TempDir dir;
  const std::string path = dir.File("out.mpg");
  Bytes expected;
  File out;
  ASSERT_TRUE(out.CreateWrite(path));
  {
    // An odd count per call, so no retry lines up with the block.
    const MisbehavingSystem system(path, {.maxWrite = 4093});
    std::uint8_t seed = 0;
    for (std::size_t size : kChunks) {
      const Bytes chunk = test::Pattern(size, seed += 29);
      out.Write(chunk.data(), chunk.size());
      expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    out.Close();
    EXPECT_GT(system.shortWrites(), 100);
  }
  EXPECT_EQ(test::ReadFile(path), expected);
}

// The failure of the third block's read comes after every byte before it, and
// no byte after it is handed out, whether the caller reads or a thread reads
// ahead; the reading thread is gone once the file is closed.
class ReadFaultTest : public ::testing::TestWithParam<Reading> {};

TEST_P(ReadFaultTest, AFailedReadSurfacesAfterEveryByteBeforeIt) {
  test::TempDir dir;
  const std::string path = dir.File("rec.pva");
  const Bytes data = test::Pattern(5 * File::kBlockSize + 100);
  test::WriteFile(path, data);
  const std::uint64_t failsAt = 2 * File::kBlockSize + 1000;
  const MisbehavingSystem system(path, {.readFailsAt = failsAt});
  File in(IoThreads::Allowed, GetParam());
  ASSERT_TRUE(in.OpenRead(path));
  Bytes got;
  Bytes chunk(4096); // a whole number of them fills a block
  try {
    while (const std::size_t count = in.Read(chunk.data(), chunk.size()))
      got.insert(got.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    FAIL() << "the file was read to its end, " << got.size() << " bytes";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Read);
    EXPECT_EQ(error.systemError(), EIO);
    EXPECT_EQ(error.path(), path);
  }
  EXPECT_EQ(got, test::Slice(data, 0, 2 * File::kBlockSize)) << "the blocks before the failed read, whole";
  EXPECT_EQ(system.failedReads(), 1) << "nothing is read after a failure";
  in.Close();
  EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "the reading thread outlived the file";
}

INSTANTIATE_TEST_SUITE_P(BothReaders, ReadFaultTest, ::testing::Values(Reading::OnCaller, Reading::Ahead),
                         [](const auto& instance) {
                           return std::string(instance.param == Reading::Ahead ? "Ahead" : "OnCaller");
                         });

struct RunCase {
  const char* name;
  test::ConversionCall run;
  Bytes (*recording)();
};
void PrintTo(const RunCase& kind, std::ostream* os) { *os << kind.name; }

Bytes Synthetic() { return test::SyntheticRecording(5).File(); }
// Some 700 KB of whole pictures and audio frames, for the access-unit run.
Bytes Units() { return test::UnitRecording(5, 150).File(); }

const RunCase kRuns[] = {{"Program", &test::RunProgram, &Synthetic},
                         {"Elementary", &test::RunElementary, &Synthetic},
                         {"RepairedProgramReadingAhead", &test::RunRepairedProgramReadingAhead, &Units},
                         {"RepairedProgramOnSinkThread", &test::RunRepairedProgramOnSinkThread, &Units}};

class SystemFaultTest : public ::testing::TestWithParam<RunCase> {
protected:
  SystemFaultTest() { test::WriteFile(m_input, GetParam().recording()); }

  RunOutcome Run(test::RecordingHost& host, BlockAllocator& allocator = BlockAllocator::Heap()) {
    return GetParam().run(host, m_input, m_output, allocator).outcome;
  }
  // What the run writes when the system behaves.
  Bytes Undisturbed() {
    test::RecordingHost host;
    EXPECT_EQ(Run(host), RunOutcome::Converted);
    return test::ReadFile(m_output);
  }

  test::TempDir m_dir;
  const std::string m_input = m_dir.File("rec.pva");
  const std::string m_output = m_dir.File("rec.out");
};

TEST_P(SystemFaultTest, ShortWritesChangeNoByteOfTheOutput) {
  const Bytes whole = Undisturbed();
  ASSERT_GT(whole.size(), File::kBlockSize) << "the output must pass through more than one block";
  test::RecordingHost host;
  {
    const MisbehavingSystem system(m_output, {.maxWrite = 1000});
    EXPECT_EQ(Run(host), RunOutcome::Converted);
    EXPECT_GT(system.shortWrites(), 0);
  }
  EXPECT_EQ(test::ReadFile(m_output), whole);
}

// The output is written whole, then its close fails: the run is left with the
// close error and gives every block and file back.
TEST_P(SystemFaultTest, FailedCloseOfTheOutputLeavesTheRunAsACloseError) {
  const Bytes whole = Undisturbed();
  test::RecordingHost host;
  test::CountingAllocator allocator;
  const MisbehavingSystem system(m_output, {.closeError = EIO});
  try {
    Run(host, allocator);
    FAIL() << "the run ended as if the output were safe";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Close);
    EXPECT_EQ(error.path(), m_output);
    EXPECT_EQ(error.systemError(), EIO);
    EXPECT_EQ(DescribeFileError(error), "Closing \"" + m_output + "\" failed: Input/output error");
  }
  EXPECT_EQ(system.closes(), 1) << "closed once, not again by the destructor";
  EXPECT_EQ(allocator.liveBlocks(), 0u);
  EXPECT_EQ(test::ReadFile(m_output), whole);
}

// The input fails to read in its middle: the run is left with the read error,
// gives every block back and leaves no thread behind.
TEST_P(SystemFaultTest, FailedReadOfTheInputLeavesTheRunAsAReadError) {
  test::RecordingHost host;
  test::CountingAllocator allocator;
  {
    const MisbehavingSystem system(m_input, {.readFailsAt = 2 * File::kBlockSize + 1});
    try {
      Run(host, allocator);
      FAIL() << "the run ended as if the input were whole";
    } catch (const FileError& error) {
      EXPECT_EQ(error.operation(), FileError::Operation::Read);
      EXPECT_EQ(error.path(), m_input);
      EXPECT_EQ(error.systemError(), EIO);
    }
  }
  ASSERT_FALSE(host.packetsSeen.empty());
  const auto& last = host.packetsSeen.back();
  EXPECT_LE(last.offset + last.length, 2 * File::kBlockSize) << "a packet beyond the failed read was converted";
  EXPECT_EQ(allocator.liveBlocks(), 0u);
  EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "a thread outlived the run";
}

INSTANTIATE_TEST_SUITE_P(BothRuns, SystemFaultTest, ::testing::ValuesIn(kRuns),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane
