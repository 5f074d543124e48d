/*
 * Reads the command line in two passes, one over the raw argv for a help or version request and
 * one over a Qt string list for the single file to open. Both end the options at "--", so a change
 * to that rule belongs in both loops.
 */
#include "app/command_line.h"

#include <QFileInfo>
#include <string_view>

namespace korvane::app {

// The first match wins, so "--version -h" gives Version; unknown arguments are passed over here
// and refused in FindFileToOpen.
InfoRequest FindInfoRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--")
      break;
    if (argument == "--help" || argument == "-h")
      return InfoRequest::Help;
    if (argument == "--version")
      return InfoRequest::Version;
  }
  return InfoRequest::None;
}

QString UsageText() {
  return QStringLiteral("Usage: korvane [FILE]\n"
                        "Opens the PVA to MPG Converter dialog, which converts a PVA recording into an\n"
                        "MPEG-2 program stream, or Matroska, MP4, MPEG-TS, DVD-Video or its video and\n"
                        "audio apart. With FILE the dialog starts with that recording chosen; without,\n"
                        "it opens the file chooser.\n"
                        "\n"
                        "  -h, --help  show this text\n"
                        "  --version   show the version\n"
                        "\n"
                        "Qt's own options (-platform, -display, -style ...) are taken too.\n"
                        "Without a display, convert with korvane-cli (see korvane-cli --help).\n");
}

bool FindFileToOpen(const QStringList& arguments, QString& file, QString& error) {
  // Empty also means "none named yet" in the loop, so a leftover value would make the first name
  // count as a second.
  file.clear();
  bool optionsEnded = false;
  for (const QString& argument : arguments) {
    // Only the first "--" is dropped: after it, "-a.pva" is a file name.
    if (!optionsEnded && argument == QStringLiteral("--")) {
      optionsEnded = true;
    } else if (!optionsEnded && argument.startsWith(u'-') && argument != QStringLiteral("-")) {
      error = QStringLiteral("unknown option %1").arg(argument);
      return false;
    } else if (!file.isEmpty()) {
      // The first name is still in file here, so only the return value tells failure.
      error = QStringLiteral("one file at most");
      return false;
    } else {
      // As the chooser would give it: a full path, whether or not the file exists.
      file = QFileInfo(argument).absoluteFilePath();
    }
  }
  return true;
}

} // namespace korvane::app
