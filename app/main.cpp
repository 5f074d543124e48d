// korvane: the dialog that converts PVA recordings into MPEG-2 program streams.

#include <QApplication>

#include "app/framework/win_app.h"
#include "app/local_text.h"
#include "app/res/version_info.h"

int main(int argc, char* argv[]) {
  using namespace korvane::app;
  // Qt needs its application object before any window. It takes its own
  // options (-platform, -display ...) from the command line; the program reads none.
  QApplication application(argc, argv);
  QApplication::setApplicationVersion(FromUtf8(kVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
  return AfxWinMain();
}
