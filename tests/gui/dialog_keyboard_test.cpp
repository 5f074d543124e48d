// The dialog from the keyboard alone: focus, Tab, access keys, Enter, Escape, F1.

#include <QTest>

#include "dialog_fixture.h"

namespace korvane::test {
namespace {

using namespace app;

TEST_F(DialogTest, TabWalksFromExitThroughTheFieldsAndButtonsBackToExit) {
  std::vector<int> walk;
  RunDialog([&] {
    walk.push_back(FocusedId());
    for (int step = 0; step < 5; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walk.push_back(FocusedId());
    }
  });
  EXPECT_EQ(walk, (std::vector<int>{IDOK, IDC_INPUT_PATH, IDC_FILE, IDC_CONVERT, IDC_OUTPUT_PATH, IDOK}));
}

TEST_F(DialogTest, AccessKeysPressTheirButtons) {
  RunDialog([&] {
    PressAccessKey(Qt::Key_F, IDC_FILE);
    EXPECT_EQ(prompts.choosers.size(), 2u) << "Alt+F opens the chooser again";

    // Nothing chosen: the run cannot open the empty input path.
    PressAccessKey(Qt::Key_C, IDC_CONVERT);
    ASSERT_FALSE(prompts.boxes.empty()) << "Alt+C starts a conversion";
    EXPECT_EQ(prompts.boxes.front().text, "Cannot open PVA input file:\n\"\"");

    PressAccessKey(Qt::Key_X, IDOK);
    EXPECT_FALSE(dialog.isVisible()) << "Alt+X is Exit";
  });
  EXPECT_EQ(dialog.result(), IDOK);
}

// How the dialog is left, and whether the fields reach the members on the way.
struct EndingCase {
  const char* name;
  std::function<void(DialogTest&)> end;
  int result;
  bool fieldsCopied;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class DialogEnding : public DialogTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(DialogEnding, OkPathCopiesTheFieldsCancelPathDoesNot) {
  prompts.choices = {QString("/cap/rec.pva")};
  const int result = RunDialog([&] {
    Field(IDC_INPUT_PATH)->selectAll();
    QTest::keyClicks(Field(IDC_INPUT_PATH), "/cap/typed.pva");
    GetParam().end(*this);
  });
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(dialog.m_inputPath, GetParam().fieldsCopied ? "/cap/typed.pva" : "/cap/rec.pva");
  EXPECT_EQ(dialog.m_outputPath, GetParam().fieldsCopied ? "/cap/typed.pva.mpg" : "/cap/rec.pva.mpg");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogEnding,
    testing::Values(EndingCase{"EnterInInputField",
                               [](DialogTest& t) { QTest::keyClick(t.Field(IDC_INPUT_PATH), Qt::Key_Return); }, IDOK,
                               true},
                    EndingCase{"EnterInOutputField",
                               [](DialogTest& t) {
                                 t.Field(IDC_OUTPUT_PATH)->setFocus();
                                 QTest::keyClick(t.Field(IDC_OUTPUT_PATH), Qt::Key_Enter, Qt::KeypadModifier);
                               },
                               IDOK, true},
                    EndingCase{"ExitButton", [](DialogTest& t) { t.Button(IDOK)->click(); }, IDOK, true},
                    EndingCase{"Escape",
                               [](DialogTest& t) { QTest::keyClick(t.Field(IDC_INPUT_PATH), Qt::Key_Escape); },
                               IDCANCEL, false},
                    EndingCase{"CloseBox", [](DialogTest& t) { t.dialog.close(); }, IDCANCEL, false}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, EnterOnAFocusedButtonPressesThatButton) {
  RunDialog([&] {
    Button(IDC_FILE)->setFocus();
    QTest::keyClick(Button(IDC_FILE), Qt::Key_Return);
    EXPECT_EQ(prompts.choosers.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
  });
}

TEST_F(DialogTest, F1ShowsHelpInAnInformationBox) {
  RunDialog([&] { QTest::keyClick(Field(IDC_INPUT_PATH), Qt::Key_F1); });
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes.front().icon, QMessageBox::Information);
  EXPECT_EQ(prompts.boxes.front().caption, QCoreApplication::applicationName());
}

} // namespace
} // namespace korvane::test
