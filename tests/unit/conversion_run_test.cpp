/*
 * Runs whole conversions on real files and checks what reaches the disk, the returned RunResult
 * and the host. Input bytes are built in memory, written to a temporary directory and converted
 * through the elementary-stream, program-stream or access-unit entry points, and the output is
 * then read back. The recording host is both probe and control: it collects progress, packets and
 * end reports, and its stopBeforePacket makes a run stop early. Because it accumulates across
 * runs, tests that run several conversions reset or clear it wherever they check what it recorded.
 * Later tests cover threads, devices, handed-over descriptors and read or write errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>

#include "platform/file.h"
#include "runs/access_unit_run.h"
#include "runs/conversion_run.h"
#include "runs/demux_output.h"
#include "runs/progress_reporter.h"
#include "support/conversion_runs.h"
#include "support/counting_allocator.h"
#include "support/pva_builder.h"
#include "support/recording_host.h"
#include "support/synthetic_recording.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"

namespace korvane {
namespace {

using test::Bytes;
using test::RunElementary;
using test::RunProgram;

// The MPEG program end code. Elementary-stream output closes with it too, so a run that converts
// nothing still leaves these four bytes.
const Bytes kEndCode = {0x00, 0x00, 0x01, 0xB9};

// Gives each test its own directory, paths and host. The helpers write to one fixed input and one
// fixed output path, so a second run in the same test replaces the files of the first.
class RunTest : public ::testing::Test {
protected:
  // Writes the bytes first and returns the path, so the call can stand directly in a run's
  // argument list. The previous input is overwritten.
  std::string Input(const Bytes& bytes) {
    test::WriteFile(m_input, bytes);
    return m_input;
  }
  bool OutputExists() const { return std::filesystem::exists(m_output); }
  Bytes Output() const { return test::ReadFile(m_output); }

  // The allocator parameter exists for the tests that make the converter's buffers fail; the
  // others use the heap.
  RunResult Elementary(const Bytes& input, BlockAllocator& allocator = BlockAllocator::Heap()) {
    return RunElementary(m_host, Input(input), m_output, allocator);
  }
  RunResult Program(const Bytes& input, BlockAllocator& allocator = BlockAllocator::Heap()) {
    return RunProgram(m_host, Input(input), m_output, allocator);
  }

  // Must stay declared before the two paths: members are initialised in declaration order and both
  // paths are derived from this directory. It is also destroyed after them.
  test::TempDir m_dir;
  const std::string m_input = m_dir.File("rec.pva");
  const std::string m_output = m_dir.File("rec.out");
  test::RecordingHost m_host;
};

// --- elementary-stream run ---------------------------------------------------

TEST_F(RunTest, ElementaryEmptyInputGivesTheEndCodeAlone) {
  const RunResult result = Elementary({});
  EXPECT_EQ(result.outcome, RunOutcome::Converted);
  EXPECT_EQ(result.packets, 0u);
  EXPECT_FALSE(result.converterUnavailable);
  EXPECT_EQ(Output(), kEndCode);
  // With no packets there is only the initial report of 0; an empty input never reaches 100.
  EXPECT_EQ(m_host.progress, std::vector<int>{0});
}

// The early payload comes before any video time stamp and is dropped. The later one carries no
// time stamp of its own but is kept, because the stream has started by then.
TEST_F(RunTest, ElementaryKeepsVideoFromTheFirstTimeStampAndDropsAudio) {
  const Bytes early = test::Pattern(50, 1), first = test::Pattern(60, 2), later = test::Pattern(70, 3);
  Elementary(
      test::Concat({test::VideoPacket(early), test::VideoPacketWithPts(1234, 2, first),
                    test::PvaPacket(2, 0x10, test::AudioPes(5000, test::Pattern(40))), test::VideoPacket(later)}));
  EXPECT_EQ(Output(), test::Concat({first, later, kEndCode}));
}

// No video time stamp ever arrives, so nothing starts the elementary stream, and the time stamp
// inside the audio does not stand in for one.
TEST_F(RunTest, ElementaryAudioOnlyGivesTheEndCodeAlone) {
  Elementary(test::Concat({test::PvaPacket(2, 0x10, test::AudioPes(9000, test::Pattern(40))),
                           test::PvaPacket(2, 0x00, test::Pattern(40))}));
  EXPECT_EQ(Output(), kEndCode);
}

TEST_F(RunTest, ElementaryFormatErrorStopsReadingAndStillFinishesTheFile) {
  // A time stamp takes 4 bytes of the payload, so the first packet carries 4 pattern bytes fewer:
  // 8 + 4 + 88 = 100, the same size as the others. That puts the bad header at 200 and makes each
  // whole packet 25 percent of the file.
  const Bytes a = test::Pattern(92, 1), b = test::Pattern(92, 2);
  Bytes garbage = test::VideoPacket(test::Pattern(92, 3));
  garbage[0] = 0x42;
  // Three packets of 100 bytes and a bad fourth header in a 400-byte file.
  const RunResult result =
      Elementary(test::Concat({test::VideoPacketWithPts(1, 0, Bytes(a.begin(), a.end() - 4)), test::VideoPacket(b),
                               garbage, test::VideoPacket(test::Pattern(92, 4))}));
  EXPECT_EQ(result.outcome, RunOutcome::FormatError);
  EXPECT_EQ(result.formatErrorAt, 200u);
  EXPECT_EQ(result.packets, 2u);
  EXPECT_EQ(Output(), test::Concat({Bytes(a.begin(), a.end() - 4), b, kEndCode}));
  EXPECT_EQ(m_host.progress, (std::vector<int>{0, 25, 50})) << "left at the last whole packet";
}

TEST_F(RunTest, ElementaryOversizedPacketIsAFormatError) {
  Bytes oversized = test::VideoPacket({});
  oversized[6] = 0x17; // payloadLength 6137: one more than a packet buffer holds
  oversized[7] = 0xF9;
  // All 6137 payload bytes are present, so the run has to reject the length itself and cannot take
  // the packet for a truncated one. The packet before it has 8 + 4 + 8 bytes, hence the error at
  // 20.
  oversized.resize(8 + 6137);
  const RunResult result = Elementary(test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(8)), oversized}));
  EXPECT_EQ(result.outcome, RunOutcome::FormatError);
  EXPECT_EQ(result.formatErrorAt, 20u);
  EXPECT_EQ(Output(), test::Concat({test::Pattern(8), kEndCode}));
}

TEST_F(RunTest, ElementaryTruncatedLastPacketConvertsWhatArrived) {
  // The slice keeps the 8 header bytes and 50 of the 200 payload bytes. The header still announces
  // 200, yet the 50 that arrived are converted and the outcome is not a format error.
  const Bytes whole = test::VideoPacket(test::Pattern(200, 9));
  const RunResult result =
      Elementary(test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(10)), test::Slice(whole, 0, 58)}));
  EXPECT_EQ(result.outcome, RunOutcome::Converted);
  EXPECT_FALSE(result.formatErrorAt);
  EXPECT_EQ(Output(), test::Concat({test::Pattern(10), test::Pattern(50, 9), kEndCode}));
  EXPECT_EQ(m_host.progress.back(), 100) << "progress counts the bytes actually read";
}

// An open that fails names the file and the system's reason, for both runs.
TEST_F(RunTest, OpenFailuresNameTheFileAndWhy) {
  struct Case {
    std::string input;
    std::string output;
    RunOutcome outcome;
    std::string failedPath;
    int systemError;
  };
  const std::string missing = m_dir.File("missing.pva");
  const std::string noFolder = m_dir.File("none/out.m2v");
  // The input for the last row is created while this array is built, so only its output can fail
  // to open. In the other rows the output path is usable and the input is at fault.
  const Case cases[] = {
      {missing, m_output, RunOutcome::InputNotOpened, missing, ENOENT},
      {"", m_output, RunOutcome::InputNotOpened, "", ENOENT},
      {m_dir.path(), m_output, RunOutcome::InputNotOpened, m_dir.path(), EISDIR},
      {Input({}), noFolder, RunOutcome::OutputNotCreated, noFolder, ENOENT},
  };
  for (const Case& c : cases) {
    // A call through a function pointer cannot use default arguments, which is why the allocator
    // is passed explicitly in these loops.
    for (auto run : {&RunElementary, &RunProgram}) {
      const RunResult result = run(m_host, c.input, c.output, BlockAllocator::Heap());
      EXPECT_EQ(result.outcome, c.outcome) << c.input;
      ASSERT_TRUE(result.failedFile) << c.input;
      EXPECT_EQ(result.failedFile->path, c.failedPath);
      EXPECT_EQ(result.failedFile->systemError, c.systemError) << c.input;
    }
  }
  // The input is opened before the output is created: a bad input leaves no output file behind,
  // and no progress is reported for a run that never began.
  EXPECT_FALSE(OutputExists());
  EXPECT_TRUE(m_host.progress.empty());
}

// Unlike the program-stream run below, which leaves its output empty in this situation, the
// elementary run still writes the end code when its converter has no buffers.
TEST_F(RunTest, ElementaryWithoutConverterBuffersWritesTheEndCode) {
  test::CountingAllocator failing(2);
  const RunResult result = Elementary(test::VideoPacketWithPts(1, 0, test::Pattern(10)), failing);
  EXPECT_EQ(result.outcome, RunOutcome::ConverterUnavailable);
  EXPECT_TRUE(result.converterUnavailable);
  EXPECT_EQ(Output(), kEndCode);
}

TEST_F(RunTest, ElementaryOutputNameAppendsM2v) {
  // The suffix is added after an existing extension, not put in its place.
  EXPECT_EQ(ElementaryStreamOutputPath("/cap/rec.pva"), "/cap/rec.pva.m2v");
  EXPECT_EQ(ProgramStreamOutputPath("/cap/rec"), "/cap/rec.mpg");
}

// --- program-stream run ------------------------------------------------------

TEST_F(RunTest, ProgramEmptyOrVideoOnlyInputGivesTheEndCodeAlone) {
  // A program stream opens its first pack at the first audio time stamp. Video alone, even with a
  // time stamp of its own, therefore yields no pack and only the end code remains.
  for (const Bytes& input : {Bytes{}, test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(100)),
                                                    test::VideoPacket(test::Pattern(100))})}) {
    EXPECT_EQ(Program(input).outcome, RunOutcome::Converted);
    EXPECT_EQ(Output(), kEndCode);
  }
}

TEST_F(RunTest, ProgramBadSyncIsAFormatErrorAtItsHeader) {
  Bytes bad = test::VideoPacket(test::Pattern(10));
  // Damages the second sync byte, where the elementary test damages the first, so between them
  // both bytes are checked.
  bad[1] = 0x76;
  const RunResult result = Program(bad);
  EXPECT_EQ(result.outcome, RunOutcome::FormatError);
  EXPECT_EQ(result.formatErrorAt, 0u);
  EXPECT_EQ(Output(), kEndCode);
}

TEST_F(RunTest, ProgramWithoutConverterBuffersLeavesTheOutputEmpty) {
  test::CountingAllocator failing(0);
  const RunResult result = Program(test::VideoPacketWithPts(1, 0, test::Pattern(10)), failing);
  EXPECT_EQ(result.outcome, RunOutcome::ConverterUnavailable);
  EXPECT_TRUE(result.converterUnavailable);
  EXPECT_TRUE(Output().empty());
}

// --- what both share ---------------------------------------------------------

TEST_F(RunTest, ProgressIsTheTruncatedPercentageOfBytesRead) {
  const Bytes packet = test::PvaPacket(3, 0, test::Pattern(92)); // 100 bytes, skipped by both converters
  Elementary(test::Concat({packet, packet, packet}));
  // The 0 comes before the first packet. After that, 100 of 300 bytes is 33.3 and 200 of 300 is
  // 66.7, both cut down rather than rounded.
  EXPECT_EQ(m_host.progress, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(ProgressReporter::Position(29, 100), 28) << "29 / 100 * 100.0 lies just below 29";
  // Both values have zero in their low 32 bits, so arithmetic narrowed to 32 bits would divide
  // zero by zero.
  EXPECT_EQ(ProgressReporter::Position(std::uint64_t{3} << 32, std::uint64_t{6} << 32), 50) << "past 4 GiB";
  EXPECT_EQ(ProgressReporter::Position(150, 100), 100) << "a growing file stops the bar at its end";
}

// What the host learns of the input beside the conversion: every packet with
// its offset, then once how reading ended.
struct InputEndCase {
  const char* name;
  Bytes input;
  // Offset and length of each packet the host is shown. A packet whose payload is cut short is
  // listed with the length that arrived.
  std::vector<test::RecordingHost::Seen> seen;
  InputEnd::Reason reason;
  // At the end of input this is the number of bytes read, including an incomplete tail. For a bad
  // sync or an oversized packet it is the start of the offending header.
  std::uint64_t offset;
  std::uint64_t cutShortBytes;
  // True if the incomplete last packet still went to the host as a packet, which takes a whole
  // header.
  bool tailHandedOn;
};

// Combines the fixture with WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base.
class InputEndTest : public RunTest, public ::testing::WithParamInterface<InputEndCase> {};

TEST_P(InputEndTest, HostSeesEveryPacketAndHowReadingEnded) {
  const InputEndCase& c = GetParam();
  for (auto run : {&RunElementary, &RunProgram}) {
    // Both runs report to the same host, so what the first one recorded must go before the second
    // is compared.
    m_host.packetsSeen.clear();
    m_host.ends.clear();
    const RunResult result = run(m_host, Input(c.input), m_output, BlockAllocator::Heap());
    EXPECT_EQ(m_host.packetsSeen, c.seen);
    EXPECT_EQ(result.packets, c.seen.size());
    EXPECT_EQ(result.end.offset, c.offset);
    EXPECT_EQ(result.end.reason, c.reason);
    ASSERT_EQ(m_host.ends.size(), 1u);
    EXPECT_EQ(m_host.ends[0].reason, c.reason);
    EXPECT_EQ(m_host.ends[0].offset, c.offset);
    EXPECT_EQ(m_host.ends[0].cutShortBytes, c.cutShortBytes);
    EXPECT_EQ(m_host.ends[0].tailHandedOn, c.tailHandedOn);
  }
}

const Bytes k100 = test::PvaPacket(3, 0, test::Pattern(92)); // 100 bytes, skipped by both converters
Bytes BadSync() {
  Bytes bad = k100;
  bad[0] = 0x42;
  return bad;
}
// Only the length field changes; the packet stays 100 bytes long. The expected reason is Oversized
// with nothing cut short, so the length has to be judged before the missing payload is noticed.
Bytes Oversized() {
  Bytes packet = k100;
  packet[6] = 0x17; // payloadLength 6137
  packet[7] = 0xF9;
  return packet;
}

// The two cut cases differ in where the 8-byte header ends. With 30 bytes of the second packet the
// header is whole, so 22 payload bytes are handed on and reading ends at 130. With 5 bytes there
// is no usable header: the tail counts as cut short, is not handed on, and reading ends at 105.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputEndTest,
    ::testing::Values(
        InputEndCase{"Empty", {}, {}, InputEnd::Reason::EndOfInput, 0, 0, false},
        InputEndCase{
            "Whole", test::Concat({k100, k100}), {{0, 100}, {100, 100}}, InputEnd::Reason::EndOfInput, 200, 0, false},
        InputEndCase{"PayloadCut",
                     test::Concat({k100, test::Slice(k100, 0, 30)}),
                     {{0, 100}, {100, 30}},
                     InputEnd::Reason::EndOfInput,
                     130,
                     30,
                     true},
        InputEndCase{"HeaderCut",
                     test::Concat({k100, test::Slice(k100, 0, 5)}),
                     {{0, 100}},
                     InputEnd::Reason::EndOfInput,
                     105,
                     5,
                     false},
        InputEndCase{
            "BadSync", test::Concat({k100, BadSync(), k100}), {{0, 100}}, InputEnd::Reason::BadSync, 100, 0, false},
        InputEndCase{
            "Oversized", test::Concat({k100, Oversized()}), {{0, 100}}, InputEnd::Reason::Oversized, 100, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop asked for between packets: nothing more is read, no end code is
// written, and the output is gone.
TEST_F(RunTest, StoppedRunRemovesItsOutput) {
  const Bytes input = test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(100)), k100, k100});
  for (auto run : {&RunElementary, &RunProgram}) {
    m_host = {};
    // Packets count from 0, so two are read before the stop. The first has 8 + 4 + 100 = 112 bytes
    // and the second 100, which gives the end offset of 212.
    m_host.stopBeforePacket = 2;
    EXPECT_EQ(run(m_host, Input(input), m_output, BlockAllocator::Heap()).outcome, RunOutcome::Stopped);
    EXPECT_FALSE(OutputExists());
    EXPECT_EQ(m_host.packetsSeen.size(), 2u);
    ASSERT_EQ(m_host.ends.size(), 1u);
    EXPECT_EQ(m_host.ends[0].reason, InputEnd::Reason::Stopped);
    EXPECT_EQ(m_host.ends[0].offset, 112u + 100u);
  }
}

// The output of a recording of several of the file layer's blocks is written
// behind on a thread of the file's own: whether the run converts it or stops
// in the middle, the thread ends with the run.
TEST_F(RunTest, ThreadsOfALargeRunEndWithIt) {
  // Long enough that the writing thread is at work when the run stops.
  const test::SyntheticRecording recording(5);
  const Bytes input = test::Concat({recording.File(), recording.File(), recording.File(), recording.File()});
  for (auto run : {&RunElementary, &RunProgram}) {
    m_host = {};
    m_host.stopBeforePacket = static_cast<int>(recording.packets.size() / 2); // the writing thread is at work by then
    EXPECT_EQ(run(m_host, Input(input), m_output, BlockAllocator::Heap()).outcome, RunOutcome::Stopped);
    EXPECT_FALSE(OutputExists());
    EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "a thread outlived the stopped run";

    m_host = {};
    EXPECT_EQ(run(m_host, Input(input), m_output, BlockAllocator::Heap()).outcome, RunOutcome::Converted);
    // Guards the test's own premise: an output within a block or two might give the writing thread
    // nothing to do.
    EXPECT_GT(Output().size(), 2 * File::kBlockSize);
    EXPECT_EQ(test::FileThreadsOnceSettled(), 0u) << "a thread outlived the run";
  }
}

// A host that keeps the run's writing on the run's own thread, as
// korvane-cli does when a batch fills every core, and looks for file threads
// now and then while the run goes on.
class OneThreadHost : public test::RecordingHost {
public:
  IoThreads FileIoThreads() const override { return IoThreads::None; }
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override {
    // The base call comes first because it records the packet: the size tested next then includes
    // the current one, and the recorded list can be compared with the other host's afterwards.
    RecordingHost::PacketRead(packet, length, offset);
    if (packetsSeen.size() % 64 == 0)
      threadsSeen = std::max(threadsSeen, test::FileThreads());
  }
  // Keeps the highest count of all samples, so a thread that has gone by the end of the run still
  // shows. Samples are taken at every 64th packet, so the input must hold at least that many for a
  // zero to mean anything.
  std::size_t threadsSeen = 0;
};

// The run with the default host supplies the reference. Output bytes and the packets shown to the
// host must both match it, so threading may change only where the writing happens.
TEST_F(RunTest, ALargeRunWithoutFileThreadsWritesTheSameBytes) {
  const test::SyntheticRecording recording(5);
  const Bytes input = test::Concat({recording.File(), recording.File(), recording.File()});
  for (auto run : {&RunElementary, &RunProgram}) {
    m_host = {};
    ASSERT_EQ(run(m_host, Input(input), m_output, BlockAllocator::Heap()).outcome, RunOutcome::Converted);
    const Bytes withThreads = Output();
    ASSERT_GT(withThreads.size(), 2 * File::kBlockSize);

    OneThreadHost host;
    ASSERT_EQ(run(host, Input(input), m_output, BlockAllocator::Heap()).outcome, RunOutcome::Converted);
    EXPECT_EQ(host.threadsSeen, 0u);
    EXPECT_EQ(Output(), withThreads);
    EXPECT_EQ(host.packetsSeen, m_host.packetsSeen);
  }
}

// The outputs of the access-unit runs (containers, the demux pair, DVD): a
// stopped run gives them up and never finishes them, whatever they are. A
// regular file's removal is hidden behind korvane-cli's temporary file, a
// FIFO or device is not: there a finished output would pass for whole.
class CallRecordingOutput final : public UnitOutput, private streams::AccessUnitSink {
public:
  // An empty optional means the output opened, so the run goes on to use the sink.
  std::optional<FailedFile> Open() override {
    calls.emplace_back("Open");
    return std::nullopt;
  }
  // The sink base is private, so outside code reaches the sink's methods only through this call.
  streams::AccessUnitSink& Sink() override { return *this; }
  void Close() override { calls.emplace_back("Close"); }
  void Remove() noexcept override { calls.emplace_back("Remove"); }
  std::vector<std::string> calls;

private:
  // Content is ignored; only the calls that open, finish or give up the output are recorded, which
  // keeps the expected list exact.
  void Begin(const streams::StreamSet&) override {}
  void WritePicture(const streams::Picture&) override {}
  void WriteAudioFrame(const streams::AudioFrame&) override {}
  void End() override { calls.emplace_back("End"); }
};

TEST_F(RunTest, StoppedAccessUnitRunGivesItsOutputsUp) {
  const Bytes input = test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(100)), k100, k100});
  CallRecordingOutput recorded;
  m_host.stopBeforePacket = 2;
  EXPECT_EQ(RunAccessUnits(m_host, RunFile{Input(input)}, recorded).outcome, RunOutcome::Stopped);
  // The exact list matters: an End or Close anywhere in it would mean the stopped run had finished
  // its output.
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"Open", "Remove"}));

  const std::string video = m_dir.File("rec.m2v"), audio = m_dir.File("rec.mp2");
  DemuxOutput demux(video, audio);
  m_host = {};
  m_host.stopBeforePacket = 2;
  EXPECT_EQ(RunAccessUnits(m_host, RunFile{Input(input)}, demux).outcome, RunOutcome::Stopped);
  EXPECT_FALSE(std::filesystem::exists(video));
  EXPECT_FALSE(std::filesystem::exists(audio));

  CallRecordingOutput finished;
  m_host = {};
  EXPECT_EQ(RunAccessUnits(m_host, RunFile{Input(input)}, finished).outcome, RunOutcome::Converted);
  EXPECT_EQ(finished.calls.front(), "Open");
  EXPECT_EQ(finished.calls.back(), "Close");
  EXPECT_EQ(std::count(finished.calls.begin(), finished.calls.end(), "Remove"), 0);
}

TEST_F(RunTest, StoppedRunLeavesADeviceOutputInPlace) {
  if (!std::filesystem::exists("/dev/null"))
    GTEST_SKIP();
  // Stops before the first packet, so the run goes straight to giving up its output. With enough
  // privileges an unlink of the device would succeed, hence the check that it is still a character
  // device.
  m_host.stopBeforePacket = 0;
  EXPECT_EQ(RunProgram(m_host, Input(k100), "/dev/null").outcome, RunOutcome::Stopped);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Descriptors the host opened (standard streams) are read and written as
// files by path are; a stopped run leaves the file behind a descriptor alone.
TEST_F(RunTest, DescriptorsHandedOverAreReadAndWritten) {
  const Bytes input = test::Concat({test::VideoPacketWithPts(1, 0, test::Pattern(100)), k100});
  Input(input);
  // Conversion by path gives the reference bytes for the descriptor run.
  RunElementary(m_host, m_input, m_output);
  const Bytes byPath = Output();
  for (const int stopBefore : {-1, 1}) {
    // The open below creates the file but does not truncate it, so bytes of an earlier output
    // could otherwise remain behind the new ones.
    std::filesystem::remove(m_output);
    m_host = {};
    m_host.stopBeforePacket = stopBefore;
    const int in = ::open(m_input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    const RunResult result = RunConversion(m_host, {{m_input, in}, {m_output, out}, RunKind::ElementaryStream, {}});
    EXPECT_EQ(result.outcome, stopBefore < 0 ? RunOutcome::Converted : RunOutcome::Stopped);
    EXPECT_EQ(result.packets, stopBefore < 0 ? 2u : 1u);
    ASSERT_TRUE(OutputExists());
    // Bytes are compared only for the complete run; after a stop the test requires just that the
    // file is still there.
    if (stopBefore < 0) {
      EXPECT_EQ(Output(), byPath);
    }
    // F_GETFD only queries the descriptor and returns -1 once the number is closed. Anything
    // opened in between and kept open could reuse the number and make this check fail.
    EXPECT_EQ(::fcntl(in, F_GETFD), -1) << "the run closes the input it took over";
    EXPECT_EQ(::fcntl(out, F_GETFD), -1) << "the run closes the output it took over";
  }
}

TEST_F(RunTest, ExistingOutputIsReplaced) {
  // The old content is far longer than the 4 bytes of the new output, so any part left over would
  // show in the comparison.
  test::WriteFile(m_output, test::Pattern(5000));
  Elementary({});
  EXPECT_EQ(Output(), kEndCode);
}

// A failed write leaves the run at once, with no result; the error names the file.
TEST_F(RunTest, WriteFailureLeavesBothRunsAsAFileError) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full here";
  const Bytes input = test::VideoPacketWithPts(1, 0, test::Pattern(100));
  // Opening /dev/full succeeds and writing to it fails for lack of space, so the failure gets past
  // the open check and arrives as an exception instead of a RunResult.
  for (auto run : {&RunElementary, &RunProgram}) {
    try {
      run(m_host, Input(input), "/dev/full", BlockAllocator::Heap());
      FAIL() << "the run reported success";
    } catch (const FileError& error) {
      EXPECT_EQ(error.operation(), FileError::Operation::Write);
      EXPECT_EQ(error.path(), "/dev/full");
    }
  }
}

// The open succeeds here too, so the outcome InputNotOpened does not apply and the failed read has
// to surface as a FileError.
TEST_F(RunTest, UnreadableInputRaisesAReadError) {
  // A file that opens but cannot be read: /proc/self/mem at offset 0 is unmapped.
  if (!std::filesystem::exists("/proc/self/mem"))
    GTEST_SKIP();
  try {
    RunElementary(m_host, "/proc/self/mem", m_output);
    FAIL() << "the run reported success";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileError::Operation::Read);
  }
  EXPECT_TRUE(Output().empty()) << "no end code after a file error";
}

} // namespace
} // namespace korvane
