#include "app/help_text.h"

#include "app/local_text.h"
#include "app/res/version_info.h"

namespace korvane::app {

QString HelpText() {
  // Both values go into a single arg call, which replaces %1 and %2 in one pass, so a percent sign
  // followed by a digit inside the version could not be taken for the second marker. Two chained
  // calls would lose that.
  return QStringLiteral(
             "Converts a PVA recording into an MPEG-2 program stream.\n\n"
             "File: (Alt+F) chooses the recording; the output goes next to it, under the "
             "recording's name with \".mpg\" appended.\n"
             "Convert to: (Alt+C) converts; the bar shows how far it got, and a message says when it is ready.\n"
             "Exit (Alt+X) ends the program.\n\n"
             "The list beside Convert to: chooses another kind of output: Matroska, MP4, MPEG-TS, DVD-Video, or "
             "the video and audio apart; these step over damage and mend it. Folder: (Alt+O) puts the outputs "
             "into another folder; left empty, they go beside the recording. Both are remembered.\n"
             "Several recordings chosen together, or dropped on the window, are converted one after another. "
             "The line above the bar says what the recording holds; Details (Alt+D) shows all of it.\n\n"
             "Version %1, %2")
      .arg(FromUtf8(kVersion), FromUtf8(kLegalCopyright));
}

} // namespace korvane::app
