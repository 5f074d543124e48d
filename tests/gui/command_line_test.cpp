// korvane's own command line: help and version, the file to open, and a clear
// end where there is no display.

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <vector>

#include "app/command_line.h"

namespace korvane::app {
namespace {

TEST(FindInfoRequest, FindsHelpAndVersionBeforeTheEndOfOptions) {
  struct Case {
    std::vector<const char*> arguments;
    InfoRequest request;
  };
  const Case cases[] = {
      {{}, InfoRequest::None},
      {{"rec.pva"}, InfoRequest::None},
      {{"--help"}, InfoRequest::Help},
      {{"-h"}, InfoRequest::Help},
      {{"rec.pva", "--version"}, InfoRequest::Version},
      {{"--", "--help"}, InfoRequest::None}, // a file of that name
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"korvane"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(FindInfoRequest(static_cast<int>(argv.size()), argv.data()), c.request) << argv.size();
  }
}

TEST(FindFileToOpen, GivesTheOneFileAsAnAbsolutePath) {
  struct Case {
    QStringList arguments;
    QString file; // empty: no file
  };
  const QString here = QDir::currentPath();
  const Case cases[] = {
      {{}, ""},
      {{"/cap/rec.pva"}, "/cap/rec.pva"},
      {{"rec.pva"}, here + "/rec.pva"},
      {{"--", "-rec.pva"}, here + "/-rec.pva"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QString file = "stale", error;
    EXPECT_TRUE(FindFileToOpen(c.arguments, file, error)) << error.toStdString();
    EXPECT_EQ(file, c.file);
  }
}

TEST(FindFileToOpen, RefusesUnknownOptionsAndASecondFile) {
  for (const QStringList& arguments : {QStringList{"--bogus"}, QStringList{"a.pva", "b.pva"}}) {
    QString file, error;
    EXPECT_FALSE(FindFileToOpen(arguments, file, error)) << arguments.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

struct Finished {
  int exitCode;
  QString out;
  QString err;
};

Finished RunProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(KORVANE_APP_PATH, arguments);
  EXPECT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
}

QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  return environment;
}

TEST(KorvaneProgram, PrintsHelpAndVersionWithoutADisplay) {
  const Finished help = RunProgram({"--help"}, WithoutDisplay());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, UsageText());
  const Finished version = RunProgram({"--version"}, WithoutDisplay());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "korvane " KORVANE_VERSION "\n");
}

TEST(KorvaneProgram, WithoutADisplaySaysSoInOneLineAndPointsToTheCommandLine) {
  for (const QStringList& arguments : {QStringList{}, QStringList{"rec.pva"}}) {
    const Finished finished = RunProgram(arguments, WithoutDisplay());
    EXPECT_EQ(finished.exitCode, 1);
    EXPECT_TRUE(finished.out.isEmpty());
    EXPECT_EQ(finished.err.count(u'\n'), 1) << finished.err.toStdString();
    EXPECT_TRUE(finished.err.contains("korvane-cli")) << finished.err.toStdString();
  }
}

TEST(KorvaneProgram, UnknownOptionIsAUsageError) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  const Finished finished = RunProgram({"--bogus"}, environment);
  EXPECT_EQ(finished.exitCode, 2);
  EXPECT_TRUE(finished.err.contains("unknown option --bogus")) << finished.err.toStdString();
}

} // namespace
} // namespace korvane::app
