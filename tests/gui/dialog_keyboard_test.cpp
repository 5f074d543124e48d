// The dialog from the keyboard alone: focus, Tab, access keys, Enter, Escape, F1.

#include <QApplication>
#include <QTest>

#include "dialog_fixture.h"

namespace korvane::test {
namespace {

using namespace app;

// Records the focus at the start and after each of eight Tabs. That makes nine entries for eight
// controls, with Exit at both ends to show that the walk closes.
TEST_F(DialogTest, TabWalksFromExitThroughTheFieldsAndButtonsBackToExit) {
  std::vector<QWidget*> walk;
  RunDialog([&] {
    walk.push_back(QApplication::focusWidget());
    for (int step = 0; step < 8; ++step) {
      // The focus widget is asked for again at each step, so the key goes to the control the last
      // Tab reached.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walk.push_back(QApplication::focusWidget());
    }
  });
  // Details takes no focus until there are facts to show.
  EXPECT_EQ(walk, (std::vector<QWidget*>{Ui().exit, Ui().input, Ui().file, Ui().convert, Ui().output, Ui().format,
                                         Ui().folder, Ui().folderPath, Ui().exit}));
}

TEST_F(DialogTest, AccessKeysPressTheirButtons) {
  RunDialog([&] {
    PressAccessKey(Qt::Key_F, Ui().file);
    // The first chooser is the one the dialog opens at the start.
    EXPECT_EQ(prompts.choosers.size(), 2u) << "Alt+F opens the chooser again";

    // Nothing chosen: the run cannot open the empty input path.
    PressAccessKey(Qt::Key_C, Ui().convert);
    ASSERT_FALSE(prompts.boxes.empty()) << "Alt+C starts a conversion";
    EXPECT_EQ(prompts.boxes.front().text, "Cannot open PVA input file:\n\"\"");

    // Comes last because it closes the dialog. RunDialog then leaves the result alone, so the
    // check after it sees Accepted from Exit itself.
    PressAccessKey(Qt::Key_X, Ui().exit);
    EXPECT_FALSE(dialog.isVisible()) << "Alt+X is Exit";
  });
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// How the dialog is left, and whether the fields' paths are taken on the way.
struct EndingCase {
  const char* name;
  // Takes the fixture as an argument because the table of cases is built before any test object
  // exists.
  std::function<void(DialogTest&)> end;
  int result;
  bool fieldsCopied;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class DialogEnding : public DialogTest, public testing::WithParamInterface<EndingCase> {};

// Types a path that differs from the chosen one, then ends the dialog. The paths it reports
// afterwards tell whether the fields were read on the way out.
TEST_P(DialogEnding, ExitPathTakesTheFieldsCancelPathDoesNot) {
  prompts.choices = {QString("/cap/rec.pva")};
  const int result = RunDialog([&] {
    // With the chosen path selected, the typing replaces it; otherwise the new text would be mixed
    // into the old.
    Ui().input->selectAll();
    QTest::keyClicks(Ui().input, "/cap/typed.pva");
    GetParam().end(*this);
  });
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(dialog.inputPath(), GetParam().fieldsCopied ? "/cap/typed.pva" : "/cap/rec.pva");
  // The output follows the input with ".mpg" added, so typed.pva gives typed.pva.mpg without the
  // output field being touched.
  EXPECT_EQ(dialog.outputPath(), GetParam().fieldsCopied ? "/cap/typed.pva.mpg" : "/cap/rec.pva.mpg");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogEnding,
    testing::Values(
        EndingCase{"EnterInInputField",
                   [](DialogTest& fixture) { QTest::keyClick(fixture.Ui().input, Qt::Key_Return); }, QDialog::Accepted,
                   true},
        EndingCase{"EnterInOutputField",
                   [](DialogTest& fixture) {
                     fixture.Ui().output->setFocus();
                     // Key_Enter on the keypad is a different key code from the Key_Return sent to
                     // the input field, so the two cases cover both.
                     QTest::keyClick(fixture.Ui().output, Qt::Key_Enter, Qt::KeypadModifier);
                   },
                   QDialog::Accepted, true},
        EndingCase{"ExitButton", [](DialogTest& fixture) { fixture.Ui().exit->click(); }, QDialog::Accepted, true},
        EndingCase{"Escape", [](DialogTest& fixture) { QTest::keyClick(fixture.Ui().input, Qt::Key_Escape); },
                   QDialog::Rejected, false},
        EndingCase{"CloseBox", [](DialogTest& fixture) { fixture.dialog.close(); }, QDialog::Rejected, false}),
    [](const testing::TestParamInfo<EndingCase>& instance) { return std::string(instance.param.name); });

// In a text field Return ends the dialog, but on a focused button it must press that button: a
// second chooser opens and the dialog stays.
TEST_F(DialogTest, EnterOnAFocusedButtonPressesThatButton) {
  RunDialog([&] {
    Ui().file->setFocus();
    QTest::keyClick(Ui().file, Qt::Key_Return);
    EXPECT_EQ(prompts.choosers.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
  });
}

TEST_F(DialogTest, F1ShowsHelpInAnInformationBox) {
  // The key is sent to the input field, so F1 has to work while a text field has the focus.
  RunDialog([&] { QTest::keyClick(Ui().input, Qt::Key_F1); });
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Information);
  EXPECT_EQ(prompts.boxes.front().caption, QCoreApplication::applicationName());
}

} // namespace
} // namespace korvane::test
