#pragma once

#include <QString>

namespace korvane::app {

class ModalPrompts;

// "korvane" for "/usr/bin/korvane", "Korvane" for "Korvane.EXE".
QString ApplicationNameFromProgramFile(const QString& programFile);

// Names the application after its program file: the caption of every message box.
void NameApplicationAfterProgramFile();

// The program's whole life once Qt's application object stands: the main
// dialog, run modally with its file chooser and message boxes from prompts,
// starting with fileToOpen chosen when it names a file. Returns the program's
// exit status when the dialog has closed.
int RunConverter(ModalPrompts& prompts, const QString& fileToOpen);

} // namespace korvane::app
