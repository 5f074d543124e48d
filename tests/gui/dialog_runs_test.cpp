// Conversions started from the dialog: what they write, what they show, and
// how the dialog stands afterwards.

#include <sys/resource.h>

#include <QEvent>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "dialog_fixture.h"
#include "support/counting_allocator.h"
#include "support/pva_builder.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using namespace app;

Bytes SampleRecording() {
  return Concat({PvaPacket(2, 0x10, AudioPes(90000, Pattern(600, 1))), VideoPacketWithPts(90000, 0, Pattern(3000, 2)),
                 VideoPacket(Pattern(900, 3)), PvaPacket(2, 0x10, AudioPes(93600, Pattern(600, 4))),
                 VideoPacketWithPts(93600, 0, Pattern(1200, 5))});
}

class DialogRunTest : public DialogTest {
protected:
  DialogRunTest() { WriteFile(recording, SampleRecording()); }

  TempDir dir;
  const std::string recording = dir.File("rec.pva");
};

TEST_F(DialogRunTest, ConvertWritesWhatTheCommandLineWrites) {
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] { PressAccessKey(Qt::Key_C, Ui().convert); });

  EXPECT_EQ(ReadFile(recording + ".mpg"), CommandLineOutput(recording, dir.File("cli.mpg"), false));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes.front().text, "Ready!");
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Information) << "good news";
  EXPECT_EQ(prompts.boxes.front().caption, "PVA to MPG Converter") << "in the dialog's own name";
  EXPECT_EQ(prompts.boxes.front().detail, "0.040 s") << "the recording's duration";
  EXPECT_EQ(prompts.boxes.front().owner, &dialog);
  EXPECT_EQ(Ui().progress->value(), 100) << "the bar keeps its last position";
}

TEST_F(DialogRunTest, HiddenM2vCommandStillConverts) {
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] { dialog.ConvertToElementaryStream(); });

  EXPECT_EQ(ReadFile(recording + ".m2v"), CommandLineOutput(recording, dir.File("cli.m2v"), true));
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"}));
  EXPECT_FALSE(Ui().m2v->isVisible());
  EXPECT_FALSE(Ui().m2v->isEnabled());
}

// What the fields show is what converts: a path typed into File: reaches the
// run, which writes to the output that Convert to: shows, next to the typed
// file; the output of the file chosen before is left alone.
TEST_F(DialogRunTest, TypedInputPathIsTheFileConvertedIntoItsOwnOutput) {
  const std::string typed = dir.File("typed.pva");
  WriteFile(typed, Concat({SampleRecording(), PvaPacket(2, 0x10, AudioPes(97200, Pattern(600, 6)))}));
  const Bytes earlier = Pattern(100, 7);
  WriteFile(recording + ".mpg", earlier);
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    Ui().input->selectAll();
    QTest::keyClicks(Ui().input, QString::fromStdString(typed));
    EXPECT_EQ(Ui().output->text().toStdString(), typed + ".mpg");
    PressAccessKey(Qt::Key_C, Ui().convert);
  });
  EXPECT_EQ(dialog.inputPath().toStdString(), typed);
  EXPECT_EQ(ReadFile(typed + ".mpg"), CommandLineOutput(typed, dir.File("cli.mpg"), false));
  EXPECT_EQ(ReadFile(recording + ".mpg"), earlier);
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"}));
}

// Convert with an input that cannot be opened: nothing chosen at start, or a
// chosen name that does not exist.
class UnopenableInput : public DialogRunTest, public testing::WithParamInterface<bool> {};

TEST_P(UnopenableInput, IsReportedWithItsPathThenTheChooserOpensAgain) {
  const QString input = GetParam() ? QString::fromStdString(dir.File("missing.pva")) : QString();
  prompts.choices = {GetParam() ? std::optional(input) : std::nullopt, QString::fromStdString(recording)};
  RunDialog([&] { dialog.ConvertToChosenFormat(); });

  const std::string message = "box: Cannot open PVA input file:\n\"" + input.toStdString() + "\"";
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", message, "chooser"}));
  EXPECT_EQ(prompts.boxes.front().detail, "No such file or directory") << "the system's reason under the text";
  EXPECT_EQ(dialog.inputPath().toStdString(), recording) << "the new choice is taken";
  EXPECT_FALSE(std::filesystem::exists(recording + ".mpg")) << "but nothing converts until asked";
}

INSTANTIATE_TEST_SUITE_P(StartChoice, UnopenableInput, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& instance) {
                           return instance.param ? "MissingFile" : "NothingChosen";
                         });

// Files in folder, by name.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Inputs that do not begin with a PVA packet header: refused with their name
// before any output is made, whether or not an output was there before.
struct NotPvaCase {
  const char* name;
  Bytes bytes;
};

void PrintTo(const NotPvaCase& c, std::ostream* out) { *out << c.name; }

class NotPvaInput : public DialogRunTest, public testing::WithParamInterface<NotPvaCase> {};

TEST_P(NotPvaInput, IsRefusedByNameAndNoOutputIsMadeOrReplaced) {
  const std::string other = dir.File("other.pva");
  WriteFile(recording, GetParam().bytes);
  WriteFile(other, GetParam().bytes);
  const Bytes earlier = Pattern(100, 7);
  WriteFile(other + ".mpg", earlier);
  prompts.choices = {QString::fromStdString(recording), QString::fromStdString(other)};
  RunDialog([&] {
    dialog.ConvertToChosenFormat();
    dialog.ChooseFile();
    dialog.ConvertToChosenFormat();
    dialog.ConvertToElementaryStream();
  });
  const std::string refused = "box: Not a PVA file:\n\"" + recording + "\"";
  const std::string otherRefused = "box: Not a PVA file:\n\"" + other + "\"";
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", refused, "chooser", otherRefused, otherRefused}));
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Warning);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"rec.pva", "other.pva", "other.pva.mpg"}));
  EXPECT_EQ(ReadFile(other + ".mpg"), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    FirstBytes, NotPvaInput,
    testing::Values(NotPvaCase{"Empty", {}}, NotPvaCase{"HeaderCutShort", {0x41, 0x56, 0x01, 0x00, 0x55}},
                    NotPvaCase{"OtherSync", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}},
                    NotPvaCase{"UnknownStreamId", PvaPacket(3, 0, Pattern(16))},
                    NotPvaCase{"PayloadBeyondAPacket", Bytes{0x41, 0x56, 0x01, 0x00, 0x55, 0x00, 0xFF, 0xFF}}),
    [](const testing::TestParamInfo<NotPvaCase>& instance) { return std::string(instance.param.name); });

// Keeps every file of this process below limit bytes, while it lives: a
// write past it fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lower{limit, m_previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit m_previous{};
  void (*m_previousHandler)(int) = nullptr;
};

// A run that fails leaves the output of an earlier conversion as it was, and
// no file of its own behind.
TEST_F(DialogRunTest, FailingRunsLeaveAnEarlierOutputByteForByte) {
  const std::string output = recording + ".mpg";
  const Bytes earlier = Pattern(100, 7);
  WriteFile(output, earlier);
  prompts.choices = {QString::fromStdString(recording)};
  CountingAllocator noBuffers(0);
  RunDialog([&] {
    {
      SCOPED_TRACE("a write fails");
      const FileSizeLimit limit(512);
      dialog.ConvertToChosenFormat();
    }
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.back().icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.boxes.back().text.toStdString(), "Writing to \"" + output + "\" failed: " + std::strerror(EFBIG))
        << "the output is named as the user knows it";
    EXPECT_EQ(ReadFile(output), earlier);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"rec.pva", "rec.pva.mpg"}));

    SCOPED_TRACE("the converter gets no buffers");
    dialog.SetBlockAllocator(noBuffers);
    dialog.ConvertToChosenFormat();
    dialog.SetBlockAllocator(BlockAllocator::Heap());
    EXPECT_EQ(prompts.events.back(), "box: Ready!");
    EXPECT_EQ(ReadFile(output), earlier);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"rec.pva", "rec.pva.mpg"}));
  });
}

TEST_F(DialogRunTest, FileErrorIsShownInAnErrorBoxAndTheDialogStaysOpen) {
  // The output name leads to a device that refuses every byte: writing fails.
  std::filesystem::create_symlink("/dev/full", recording + ".mpg");
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    dialog.ConvertToChosenFormat();
    EXPECT_TRUE(dialog.isVisible());
  });
  ASSERT_EQ(prompts.boxes.size(), 1u) << "no \"Ready!\" after a failed write";
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Critical);
  EXPECT_TRUE(prompts.boxes.front().text.contains(QString::fromStdString(recording + ".mpg")))
      << prompts.boxes.front().text.toStdString();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
};

TEST_F(DialogTest, EveryProgressPositionIsPaintedAtOnce) {
  RunDialog([&] {
    PaintCounter counter;
    Ui().progress->installEventFilter(&counter);
    for (int position : {0, 37, 100}) {
      const int before = counter.paints;
      dialog.SetProgress(position); // as a run does, with no event loop turning
      EXPECT_EQ(Ui().progress->value(), position);
      EXPECT_GT(counter.paints, before) << "position " << position << " not painted";
    }
    Ui().progress->removeEventFilter(&counter);
  });
}

} // namespace
} // namespace korvane::test
