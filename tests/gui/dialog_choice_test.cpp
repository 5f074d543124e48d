// The file choice: at start-up, confirmed, cancelled, and against typed text.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/converter_program.h"
#include "dialog_fixture.h"

namespace korvane::test {
namespace {

using namespace app;

TEST_F(DialogTest, ChooserOpensOverTheDialogBeforeItIsShown) {
  RunDialog();
  ASSERT_EQ(prompts.choosers.size(), 1u);
  EXPECT_EQ(prompts.choosers.front().owner, &dialog);
  EXPECT_FALSE(prompts.choosers.front().ownerVisible);
  EXPECT_EQ(prompts.choosers.front().filters, (QStringList{"PVA Files (*.pva)", "PAV Files (*.pav)", "All Files (*)"}));
}

TEST(Program, RunsTheMainDialogModallyThenEnds) {
  ScriptedPrompts prompts;
  QWidget* shownDialog = nullptr;
  QTimer::singleShot(0, [&] {
    shownDialog = dynamic_cast<ConverterDialog*>(QApplication::activeModalWidget());
    if (shownDialog)
      QTest::keyClick(shownDialog, Qt::Key_Escape);
  });
  EXPECT_EQ(RunConverter(prompts, {}), 0);
  EXPECT_NE(shownDialog, nullptr) << "the dialog runs modally";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "and is gone when the program's work ends";
  EXPECT_EQ(prompts.choosers.size(), 1u);
}

// korvane FILE: the program hands the file to the dialog, which starts with
// it chosen and opens no chooser.
TEST(Program, StartsWithTheFileNamedOnTheCommandLine) {
  ScriptedPrompts prompts;
  QString shownInput, shownOutput;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<ConverterDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shownInput = dialog->controls().input->text();
    shownOutput = dialog->controls().output->text();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  RunConverter(prompts, "/cap/rec.pva");
  EXPECT_TRUE(prompts.choosers.empty());
  EXPECT_EQ(shownInput, "/cap/rec.pva");
  EXPECT_EQ(shownOutput, "/cap/rec.pva.mpg");
}

TEST_F(DialogTest, CancelledStartLeavesBothPathsEmpty) {
  RunDialog([&] {
    EXPECT_TRUE(Ui().input->text().isEmpty());
    EXPECT_TRUE(Ui().output->text().isEmpty());
  });
  EXPECT_TRUE(dialog.inputPath().isEmpty());
  EXPECT_TRUE(dialog.outputPath().isEmpty());
}

TEST_F(DialogTest, ConfirmedChoiceAppendsMpgToTheWholeName) {
  const std::pair<QString, QString> cases[] = {
      {"/cap/rec.pva", "/cap/rec.pva.mpg"},
      {"/cap/rec", "/cap/rec.mpg"},
      {"/cap/take.2/rec.PAV", "/cap/take.2/rec.PAV.mpg"},
  };
  for (const auto& [chosen, output] : cases)
    prompts.choices.push_back(chosen);
  RunDialog([&] {
    for (const auto& [chosen, output] : cases) {
      SCOPED_TRACE(chosen.toStdString());
      if (chosen != cases[0].first)
        dialog.ChooseFile();
      EXPECT_EQ(dialog.inputPath(), chosen);
      EXPECT_EQ(dialog.outputPath(), output);
      EXPECT_EQ(Ui().input->text(), chosen);
      EXPECT_EQ(Ui().output->text(), output);
    }
  });
}

TEST_F(DialogTest, CancelKeepsTypedTextAndANewChoiceReplacesIt) {
  prompts.choices = {QString("/cap/a.pva"), std::nullopt, QString("/cap/b.pva")};
  RunDialog([&] {
    Ui().input->selectAll();
    QTest::keyClicks(Ui().input, "typed");

    dialog.ChooseFile(); // cancelled
    EXPECT_EQ(Ui().input->text(), "typed");
    EXPECT_EQ(Ui().output->text(), "typed.mpg");
    EXPECT_EQ(dialog.inputPath(), "/cap/a.pva");

    dialog.ChooseFile(); // b.pva
    EXPECT_EQ(Ui().input->text(), "/cap/b.pva");
    EXPECT_EQ(Ui().output->text(), "/cap/b.pva.mpg");
  });
}

// Convert to: shows where the file in File: converts to, whether it was
// chosen, typed or edited: its whole name with ".mpg" appended.
TEST_F(DialogTest, OutputFieldFollowsWhatIsTypedIntoTheInputField) {
  prompts.choices = {QString("/cap/a.pva")};
  RunDialog([&] {
    QLineEdit* input = Ui().input;
    input->selectAll();
    QTest::keyClicks(input, "/cap/b.pva");
    EXPECT_EQ(Ui().output->text(), "/cap/b.pva.mpg");

    input->end(false);
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_EQ(Ui().output->text(), "/cap/b.pv.mpg");

    input->selectAll();
    QTest::keyClick(input, Qt::Key_Delete);
    EXPECT_TRUE(Ui().output->text().isEmpty()) << "no input name, no output name";
  });
}

} // namespace
} // namespace korvane::test
