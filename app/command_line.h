#pragma once

#include <QString>
#include <QStringList>

namespace korvane::app {

// korvane [FILE]: the dialog, with FILE chosen at start instead of the chooser.
enum class InfoRequest { None, Help, Version };

// --help (-h) or --version among the arguments, before any "--". Answered
// before Qt starts, so they work without a display.
InfoRequest FindInfoRequest(int argc, const char* const* argv);

QString UsageText();

// What is left of the arguments once Qt has taken its own (-platform,
// -display, -style ...), without the program name. Gives the one file named
// there as an absolute path (empty when there is none), or false with error
// set for an unknown option or a second file.
bool FindFileToOpen(const QStringList& arguments, QString& file, QString& error);

} // namespace korvane::app
