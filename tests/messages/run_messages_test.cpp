#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/run_messages.h"

namespace korvane::app {
namespace {

using Boxes = std::vector<std::string>;

struct MessageCase {
  const char* name;
  RunKind kind;
  RunOutcome outcome;
  bool converterUnavailable;
  Boxes boxes;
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
  const RunRequest request{{"/cap/r\xe4.pva"}, {"/cap/out.mpg"}, c.kind, {}};
  RunResult result;
  result.outcome = c.outcome;
  result.converterUnavailable = c.converterUnavailable;
  const RunMessages messages = DescribeRun(request, result);
  Boxes texts;
  for (const RunBox& box : messages.boxes)
    texts.push_back(box.text);
  EXPECT_EQ(texts, c.boxes);
  EXPECT_EQ(messages.chooseInputAgain, c.chooseInputAgain);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, RunMessagesTest, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An output the dialog cannot prepare before the run is told in the run's
// own words, with the system's reason under them.
TEST(OutputNotCreatedTest, NamesTheFileButForTheElementaryStream) {
  using Kind = outputs::OutputChoice::Kind;
  const DialogRun program{"/cap/r\xe4.pva", {"/cap/out.mpg"}, {Kind::ProgramStream}};
  EXPECT_EQ(DescribeOutputNotCreated(program, "/cap/out.mpg", ENOENT),
            (RunBox{"Cannot open MPG output file:\n/cap/out.mpg", "No such file or directory"}));
  const DialogRun elementary{"/cap/r\xe4.pva", {"/cap/r\xe4.pva.m2v"}, {Kind::ElementaryStream}};
  EXPECT_EQ(DescribeOutputNotCreated(elementary, "/cap/r\xe4.pva.m2v", EACCES),
            (RunBox{"File Error", "Permission denied"}));
  const DialogRun demux{"/cap/r.pva", {"/cap/r.pva.m2v", "/cap/r.pva.mp2"}, {Kind::Demux}};
  EXPECT_EQ(DescribeOutputNotCreated(demux, "/cap/r.pva.mp2", EACCES),
            (RunBox{"Cannot open output file:\n/cap/r.pva.mp2", "Permission denied"}));
}

} // namespace
} // namespace korvane::app
