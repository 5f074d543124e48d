// Conversions started from the dialog: what they write, what they show, and
// how the dialog stands afterwards.

#include <QEvent>
#include <QTest>
#include <filesystem>

#include "dialog_fixture.h"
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
  RunDialog([&] { PressAccessKey(Qt::Key_C, IDC_CONVERT); });

  EXPECT_EQ(ReadFile(recording + ".mpg"), CommandLineOutput(recording, dir.File("cli.mpg"), false));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes.front().text, "Ready!");
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Warning);
  EXPECT_EQ(prompts.boxes.front().caption, QCoreApplication::applicationName());
  EXPECT_EQ(prompts.boxes.front().owner, &dialog);
  EXPECT_EQ(Bar()->value(), 100) << "the bar keeps its last position";
}

TEST_F(DialogRunTest, HiddenM2vCommandStillConverts) {
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] { EXPECT_TRUE(dialog.SendCommand(IDC_M2V)); });

  EXPECT_EQ(ReadFile(recording + ".m2v"), CommandLineOutput(recording, dir.File("cli.m2v"), true));
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"}));
  EXPECT_FALSE(Button(IDC_M2V)->isVisible());
  EXPECT_FALSE(Button(IDC_M2V)->isEnabled());
}

// What the fields show is what converts: a path typed into File: reaches the
// run, which writes to the output that Convert to: shows.
TEST_F(DialogRunTest, TypedInputPathIsTheFileConverted) {
  const std::string typed = dir.File("typed.pva");
  WriteFile(typed, Concat({SampleRecording(), PvaPacket(2, 0x10, AudioPes(97200, Pattern(600, 6)))}));
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    Field(IDC_INPUT_PATH)->selectAll();
    QTest::keyClicks(Field(IDC_INPUT_PATH), QString::fromStdString(typed));
    PressAccessKey(Qt::Key_C, IDC_CONVERT);
  });
  EXPECT_EQ(dialog.m_inputPath.toStdString(), typed);
  EXPECT_EQ(ReadFile(recording + ".mpg"), CommandLineOutput(typed, dir.File("cli.mpg"), false));
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", "box: Ready!"}));
}

// Convert with an input that cannot be opened: nothing chosen at start, or a
// chosen name that does not exist.
class UnopenableInput : public DialogRunTest, public testing::WithParamInterface<bool> {};

TEST_P(UnopenableInput, IsReportedWithItsPathThenTheChooserOpensAgain) {
  const QString input = GetParam() ? QString::fromStdString(dir.File("missing.pva")) : QString();
  prompts.choices = {GetParam() ? std::optional(input) : std::nullopt, QString::fromStdString(recording)};
  RunDialog([&] { dialog.SendCommand(IDC_CONVERT); });

  const std::string message = "box: Cannot open PVA input file:\n\"" + input.toStdString() + "\"";
  EXPECT_EQ(prompts.events, (std::vector<std::string>{"chooser", message, "chooser"}));
  EXPECT_EQ(dialog.m_inputPath.toStdString(), recording) << "the new choice is taken";
  EXPECT_FALSE(std::filesystem::exists(recording + ".mpg")) << "but nothing converts until asked";
}

INSTANTIATE_TEST_SUITE_P(StartChoice, UnopenableInput, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& instance) {
                           return instance.param ? "MissingFile" : "NothingChosen";
                         });

TEST_F(DialogRunTest, FileErrorIsShownInAnErrorBoxAndTheDialogStaysOpen) {
  // The output name leads to a device that refuses every byte: writing fails.
  std::filesystem::create_symlink("/dev/full", recording + ".mpg");
  prompts.choices = {QString::fromStdString(recording)};
  RunDialog([&] {
    dialog.SendCommand(IDC_CONVERT);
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
    Bar()->installEventFilter(&counter);
    for (int position : {0, 37, 100}) {
      const int before = counter.paints;
      dialog.SetProgress(position); // as a run does, with no event loop turning
      EXPECT_EQ(Bar()->value(), position);
      EXPECT_GT(counter.paints, before) << "position " << position << " not painted";
    }
    Bar()->removeEventFilter(&counter);
  });
}

} // namespace
} // namespace korvane::test
