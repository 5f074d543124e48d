// korvane: the dialog that converts PVA recordings into MPEG-2 program streams.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/command_line.h"
#include "app/converter_program.h"
#include "app/local_text.h"
#include "app/platform_prompts.h"
#include "app/res/version_info.h"

namespace {

using namespace korvane::app;

// Qt meets a missing display while it builds its application object, and
// reports it with a fatal message that aborts the program. While the object
// is built its messages are held: a fatal one ends the program with one line
// instead, the others are passed on once the object stands.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> s_heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs("korvane: cannot open a display for the dialog; use korvane-cli to convert without one\n", stderr);
    std::_Exit(1);
  }
  s_heldMessages.push_back({type, QByteArray(context.category), text});
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const HeldMessage& message : s_heldMessages)
    qt_message_output(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                      message.text);
  s_heldMessages.clear();
  return application;
}

} // namespace

int main(int argc, char* argv[]) {
  switch (FindInfoRequest(argc, argv)) {
  case InfoRequest::Help: std::fputs(UsageText().toLocal8Bit().constData(), stdout); return 0;
  case InfoRequest::Version: std::printf("korvane %s\n", KORVANE_VERSION); return 0;
  case InfoRequest::None: break;
  }

  // Qt needs its application object before any window; it takes its own
  // options (-platform, -display ...) out of the command line.
  const std::unique_ptr<QApplication> application = StartQt(argc, argv);
  QString fileToOpen;
  QString error;
  if (!FindFileToOpen(QCoreApplication::arguments().mid(1), fileToOpen, error)) {
    std::fprintf(stderr, "korvane: %s\n%s", error.toLocal8Bit().constData(), UsageText().toLocal8Bit().constData());
    return 2;
  }
  NameApplicationAfterProgramFile();
  QApplication::setApplicationVersion(FromUtf8(kVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
  PlatformPrompts prompts;
  return RunConverter(prompts, fileToOpen);
}
