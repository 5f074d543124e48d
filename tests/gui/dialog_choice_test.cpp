// The file choice: at start-up, confirmed, cancelled, and against typed text.

#include <QApplication>
#include <QTest>
#include <QTimer>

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

TEST(Application, RunsTheMainDialogModallyThenEnds) {
  ScriptedPrompts prompts;
  theApp.SetPrompts(&prompts);
  QWidget* shownMainWindow = nullptr;
  QTimer::singleShot(0, [&] {
    shownMainWindow = theApp.m_pMainWnd;
    if (QWidget* modal = QApplication::activeModalWidget())
      QTest::keyClick(modal, Qt::Key_Escape);
  });
  EXPECT_FALSE(theApp.InitInstance()) << "no event loop after the dialog";
  theApp.SetPrompts(nullptr);
  EXPECT_NE(shownMainWindow, nullptr) << "the dialog is the main window while it runs";
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(prompts.choosers.size(), 1u);
}

// korvane FILE: the application hands the file to the dialog, which starts
// with it chosen and opens no chooser.
TEST(Application, StartsWithTheFileNamedOnTheCommandLine) {
  ScriptedPrompts prompts;
  theApp.SetPrompts(&prompts);
  theApp.m_fileToOpen = "/cap/rec.pva";
  QString shownInput, shownOutput;
  QTimer::singleShot(0, [&] {
    auto* dialog = static_cast<CPvaConverterDlg*>(theApp.m_pMainWnd);
    shownInput = qobject_cast<QLineEdit*>(dialog->GetDlgItem(IDC_INPUT_PATH))->text();
    shownOutput = qobject_cast<QLineEdit*>(dialog->GetDlgItem(IDC_OUTPUT_PATH))->text();
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
  });
  theApp.InitInstance();
  theApp.m_fileToOpen.clear();
  theApp.SetPrompts(nullptr);
  EXPECT_TRUE(prompts.choosers.empty());
  EXPECT_EQ(shownInput, "/cap/rec.pva");
  EXPECT_EQ(shownOutput, "/cap/rec.pva.mpg");
}

TEST_F(DialogTest, CancelledStartLeavesBothPathsEmpty) {
  RunDialog([&] {
    EXPECT_TRUE(Field(IDC_INPUT_PATH)->text().isEmpty());
    EXPECT_TRUE(Field(IDC_OUTPUT_PATH)->text().isEmpty());
  });
  EXPECT_TRUE(dialog.m_inputPath.isEmpty());
  EXPECT_TRUE(dialog.m_outputPath.isEmpty());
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
        dialog.SendCommand(IDC_FILE);
      EXPECT_EQ(dialog.m_inputPath, chosen);
      EXPECT_EQ(dialog.m_outputPath, output);
      EXPECT_EQ(Field(IDC_INPUT_PATH)->text(), chosen);
      EXPECT_EQ(Field(IDC_OUTPUT_PATH)->text(), output);
    }
  });
}

TEST_F(DialogTest, CancelKeepsTypedTextAndANewChoiceReplacesIt) {
  prompts.choices = {QString("/cap/a.pva"), std::nullopt, QString("/cap/b.pva")};
  RunDialog([&] {
    Field(IDC_INPUT_PATH)->selectAll();
    QTest::keyClicks(Field(IDC_INPUT_PATH), "typed");

    dialog.SendCommand(IDC_FILE); // cancelled
    EXPECT_EQ(Field(IDC_INPUT_PATH)->text(), "typed");
    EXPECT_EQ(Field(IDC_OUTPUT_PATH)->text(), "typed.mpg");
    EXPECT_EQ(dialog.m_inputPath, "/cap/a.pva");

    dialog.SendCommand(IDC_FILE); // b.pva
    EXPECT_EQ(Field(IDC_INPUT_PATH)->text(), "/cap/b.pva");
    EXPECT_EQ(Field(IDC_OUTPUT_PATH)->text(), "/cap/b.pva.mpg");
  });
}

// Convert to: shows where the file in File: converts to, whether it was
// chosen, typed or edited: its whole name with ".mpg" appended.
TEST_F(DialogTest, OutputFieldFollowsWhatIsTypedIntoTheInputField) {
  prompts.choices = {QString("/cap/a.pva")};
  RunDialog([&] {
    QLineEdit* input = Field(IDC_INPUT_PATH);
    input->selectAll();
    QTest::keyClicks(input, "/cap/b.pva");
    EXPECT_EQ(Field(IDC_OUTPUT_PATH)->text(), "/cap/b.pva.mpg");

    input->end(false);
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_EQ(Field(IDC_OUTPUT_PATH)->text(), "/cap/b.pv.mpg");

    input->selectAll();
    QTest::keyClick(input, Qt::Key_Delete);
    EXPECT_TRUE(Field(IDC_OUTPUT_PATH)->text().isEmpty()) << "no input name, no output name";
  });
}

} // namespace
} // namespace korvane::test
