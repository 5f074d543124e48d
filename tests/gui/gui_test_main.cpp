#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display; everything else needs Qt's
  // application object, headless under QT_QPA_PLATFORM=offscreen.
  if (GTEST_FLAG_GET(list_tests))
    return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  // The dialog remembers its choices; the tests' settings live and die with
  // the test process, and never touch the user's.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  return RUN_ALL_TESTS();
}
