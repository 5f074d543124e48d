#include "dialog_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace korvane::test {

DialogTest::ForgetSettings::ForgetSettings() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "korvane", "korvane").clear();
}

int DialogTest::RunDialog(const std::function<void()>& whileShown) {
  QTimer::singleShot(0, &dialog, [this, whileShown] {
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    if (whileShown)
      whileShown();
    if (dialog.isVisible())
      dialog.done(kLeftOpen);
  });
  return dialog.Run();
}

void DialogTest::PressAccessKey(Qt::Key key, QPushButton* button) {
  QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
  EXPECT_TRUE(button->isDown()) << "Alt+" << QKeySequence(key).toString().toStdString() << " pressed nothing";
  EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }));
}

void RunCommandLine(const QStringList& arguments) {
  QProcess cli;
  cli.start(KORVANE_CLI_PATH, arguments);
  EXPECT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

Bytes CommandLineOutput(const std::string& input, const std::string& output, bool elementaryStream) {
  QStringList arguments;
  if (elementaryStream)
    arguments << "--m2v";
  arguments << "-o" << QString::fromStdString(output) << QString::fromStdString(input);
  RunCommandLine(arguments);
  return ReadFile(output);
}

} // namespace korvane::test
