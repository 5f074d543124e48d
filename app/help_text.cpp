#include "app/help_text.h"

#include "app/local_text.h"
#include "app/res/version_info.h"

namespace korvane::app {

QString HelpText() {
  return QStringLiteral(
             "Converts a PVA recording into an MPEG-2 program stream.\n\n"
             "File: (Alt+F) chooses the recording; the output goes next to it, under the "
             "recording's name with \".mpg\" appended.\n"
             "Convert to: (Alt+C) converts; the bar shows how far it got, and a message says when it is ready.\n"
             "Exit (Alt+X) ends the program.\n\n"
             "Version %1, %2")
      .arg(FromUtf8(kVersion), FromUtf8(kLegalCopyright));
}

} // namespace korvane::app
