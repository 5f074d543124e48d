#include "dialog_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace korvane::test {

DialogTest::DialogTest() {
  app::theApp.SetPrompts(&prompts);
  app::theApp.m_pMainWnd = &dialog;
}

DialogTest::~DialogTest() {
  app::theApp.m_pMainWnd = nullptr;
  app::theApp.SetPrompts(nullptr);
}

int DialogTest::RunDialog(const std::function<void()>& whileShown) {
  QTimer::singleShot(0, &dialog, [this, whileShown] {
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    if (whileShown)
      whileShown();
    if (dialog.isVisible())
      dialog.EndDialog(kLeftOpen);
  });
  return dialog.DoModal();
}

void DialogTest::PressAccessKey(Qt::Key key, int buttonId) {
  QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
  QPushButton* button = Button(buttonId);
  EXPECT_TRUE(button->isDown()) << "Alt+" << QKeySequence(key).toString().toStdString() << " pressed nothing";
  EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }));
}

int DialogTest::FocusedId() const { return dialog.GetDlgCtrlID(QApplication::focusWidget()); }

Bytes CommandLineOutput(const std::string& input, const std::string& output, bool elementaryStream) {
  QStringList arguments;
  if (elementaryStream)
    arguments << "--m2v";
  arguments << "-o" << QString::fromStdString(output) << QString::fromStdString(input);
  QProcess cli;
  cli.start(KORVANE_CLI_PATH, arguments);
  EXPECT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  return ReadFile(output);
}

} // namespace korvane::test
