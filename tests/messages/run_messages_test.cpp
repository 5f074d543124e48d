/*
 * Checks the wording of the dialog's message boxes against tables of expected texts, with every
 * result filled in by hand so that no conversion has to run first. DescribeRun and
 * DescribeOutputRun each turn a request and its result into a list of boxes and a flag for
 * choosing the input again, while DescribeOutputNotCreated makes one box from a path and an errno
 * value. The expected reasons, such as "Permission denied", are the system's untranslated errno
 * texts.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/run_messages.h"

namespace korvane::app {
namespace {

using Boxes = std::vector<std::string>;

// One row pairs a hand-made result with the box texts it must give, in the order they are shown.
// An empty list means the run ends without a word, as in the Stopped row.
struct MessageCase {
  const char* name;
  RunKind kind;
  RunOutcome outcome;
  // Kept apart from the outcome because both can hold at once: with FormatError the memory box
  // comes first, then the format box, then "Ready!".
  bool converterUnavailable;
  Boxes boxes;
  // Depends on the kind as well as the outcome: an input that cannot be opened sets it for the
  // program stream but not for the elementary stream.
  bool chooseInputAgain;
};

// The boxes the dialog shows for each way a run can end, in order, with the
// paths as the request names them.
const MessageCase kCases[] = {
    {"ProgramConverted", RunKind::ProgramStream, RunOutcome::Converted, false, {"Ready!"}, false},
    {"ElementaryConverted", RunKind::ElementaryStream, RunOutcome::Converted, false, {"Ready!"}, false},
    {"ProgramFormatError", RunKind::ProgramStream, RunOutcome::FormatError, false, {"FormatFehler", "Ready!"}, false},
    {"ElementaryFormatError",
     RunKind::ElementaryStream,
     RunOutcome::FormatError,
     false,
     {"Format Error", "Ready!"},
     false},
    {"ProgramInputNotOpened",
     RunKind::ProgramStream,
     RunOutcome::InputNotOpened,
     false,
     {"Cannot open PVA input file:\n\"/cap/r\xe4.pva\""},
     true},
    {"ElementaryInputNotOpened", RunKind::ElementaryStream, RunOutcome::InputNotOpened, false, {"File Error"}, false},
    {"ProgramOutputNotCreated",
     RunKind::ProgramStream,
     RunOutcome::OutputNotCreated,
     false,
     {"Cannot open MPG output file:\n/cap/out.mpg"},
     false},
    {"ElementaryOutputNotCreated",
     RunKind::ElementaryStream,
     RunOutcome::OutputNotCreated,
     false,
     {"File Error"},
     false},
    {"ProgramWithoutBuffers",
     RunKind::ProgramStream,
     RunOutcome::ConverterUnavailable,
     true,
     {"Memory Error!", "Ready!"},
     false},
    {"WithoutBuffersAndFormatError",
     RunKind::ElementaryStream,
     RunOutcome::FormatError,
     true,
     {"Memory Error!", "Format Error", "Ready!"},
     false},
    {"WithoutBuffersAndNoInput",
     RunKind::ProgramStream,
     RunOutcome::InputNotOpened,
     true,
     {"Memory Error!", "Cannot open PVA input file:\n\"/cap/r\xe4.pva\""},
     true},
    {"Stopped", RunKind::ProgramStream, RunOutcome::Stopped, false, {}, false},
};

class RunMessagesTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RunMessagesTest, TellsTheResultInTheDialogsWords) {
  const MessageCase& c = GetParam();
  // The byte E4 alone is not valid UTF-8, so a match shows that the path reaches the message byte
  // for byte, without a conversion that would replace it.
  const RunRequest request{{"/cap/r\xe4.pva"}, {"/cap/out.mpg"}, c.kind, {}};
  RunResult result;
  result.outcome = c.outcome;
  result.converterUnavailable = c.converterUnavailable;
  const RunMessages messages = DescribeRun(request, result);
  Boxes texts;
  // Only the texts are compared here; the reason under a text is checked by the tests further
  // down.
  for (const RunBox& box : messages.boxes)
    texts.push_back(box.text);
  EXPECT_EQ(texts, c.boxes);
  EXPECT_EQ(messages.chooseInputAgain, c.chooseInputAgain);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EveryEnd, RunMessagesTest, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An output the dialog cannot prepare before the run is told in the run's
// own words, with the system's reason under them.
TEST(OutputNotCreatedTest, NamesTheFileButForTheElementaryStream) {
  using Kind = outputs::OutputChoice::Kind;
  const DialogRun program{"/cap/r\xe4.pva", {"/cap/out.mpg"}, {Kind::ProgramStream}};
  EXPECT_EQ(DescribeOutputNotCreated(program, "/cap/out.mpg", ENOENT),
            (RunBox{"Cannot open MPG output file:\n/cap/out.mpg", "No such file or directory"}));
  // The path is passed here too, yet the expected text leaves it out; only the reason tells EACCES
  // from another failure.
  const DialogRun elementary{"/cap/r\xe4.pva", {"/cap/r\xe4.pva.m2v"}, {Kind::ElementaryStream}};
  EXPECT_EQ(DescribeOutputNotCreated(elementary, "/cap/r\xe4.pva.m2v", EACCES),
            (RunBox{"File Error", "Permission denied"}));
  // With two outputs the box must name the file passed as failed, here the second, and not simply
  // the first of the run.
  const DialogRun demux{"/cap/r.pva", {"/cap/r.pva.m2v", "/cap/r.pva.mp2"}, {Kind::Demux}};
  EXPECT_EQ(DescribeOutputNotCreated(demux, "/cap/r.pva.mp2", EACCES),
            (RunBox{"Cannot open output file:\n/cap/r.pva.mp2", "Permission denied"}));
}

// What only the kinds of the drop-down meet, each in one box naming what it
// is about, with the reason under it; a packet-by-packet result as before.
struct OutputCase {
  const char* name;
  outputs::OutputChoice::Kind kind;
  // Receives a default-made result and sets just the fields its case is about. The Converted row
  // changes nothing, so an untouched result must read as success.
  std::function<void(outputs::OutputRunResult&)> make;
  RunBox box;
  bool chooseInputAgain;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class OutputMessagesTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputMessagesTest, TellsWhatOnlyTheKindsMeet) {
  const OutputCase& c = GetParam();
  outputs::OutputChoice choice;
  choice.kind = c.kind;
  // Two output paths, so that a message naming one shows which was picked: ContainerRefused
  // expects the first, ending in .x.
  const DialogRun run{"/cap/r.pva", {"/out/r.pva.x", "/out/r.pva.y"}, choice};
  outputs::OutputRunResult result;
  c.make(result);
  const RunMessages messages = DescribeOutputRun(run, result);
  // Must stop the test on a mismatch, since front() on an empty list is undefined.
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes.front(), c.box);
  EXPECT_EQ(messages.chooseInputAgain, c.chooseInputAgain);
}

using Kind = outputs::OutputChoice::Kind;

const OutputCase kOutputCases[] = {
    {"DvdAspect",
     Kind::Dvd,
     [](outputs::OutputRunResult& r) {
       r.dvd.refusal = dvd::FormatRefusal{dvd::FormatRefusal::Reason::Aspect, {}, {}};
     },
     {"Not for DVD-Video:\n\"/cap/r.pva\"", "its aspect ratio is neither 4:3 nor 16:9"},
     false},
    {"DvdName",
     Kind::Dvd,
     [](outputs::OutputRunResult& r) { r.dvd.unfitName = "a\x01.vob"; },
     {"Not for DVD-Video:\n\"/cap/r.pva\"", "the name \"a\x01.vob\" cannot stand in dvdauthor's control file"},
     false},
    {"ContainerRefused",
     Kind::Container,
     [](outputs::OutputRunResult& r) { r.containerError = "Invalid argument"; },
     {"Cannot write output file:\n/out/r.pva.x", "Invalid argument"},
     false},
    {"ModuleMissing",
     Kind::Container,
     [](outputs::OutputRunResult& r) {
       r.moduleFailure = outputs::ModuleFailure{outputs::ModuleFailure::Reason::NotInstalled, "/usr/lib/korvane/m.so"};
     },
     {"The container writer is missing", "/usr/lib/korvane/m.so is not installed"},
     false},
    {"NothingToWrite",
     Kind::Demux,
     [](outputs::OutputRunResult& r) { r.nothingToWrite = true; },
     {"Nothing to convert in:\n\"/cap/r.pva\"", "no picture that decodes and no audio frame"},
     false},
    {"InputNotOpened",
     Kind::Container,
     [](outputs::OutputRunResult& r) {
       // The outcome sits in the nested packet-by-packet result, and the errno value beside the
       // failed path supplies the box's second line.
       r.run.outcome = RunOutcome::InputNotOpened;
       r.run.failedFile = FailedFile{"/cap/r.pva", EACCES};
     },
     {"Cannot open PVA input file:\n\"/cap/r.pva\"", "Permission denied"},
     true},
    {"Converted", Kind::Demux, [](outputs::OutputRunResult&) {}, {"Ready!", ""}, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OutputMessagesTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace korvane::app
