#include "app/converter_program.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/converter_dialog.h"

namespace korvane::app {

QString ApplicationNameFromProgramFile(const QString& programFile) { return QFileInfo(programFile).completeBaseName(); }

void NameApplicationAfterProgramFile() {
  QCoreApplication::setApplicationName(ApplicationNameFromProgramFile(QCoreApplication::applicationFilePath()));
}

// However the dialog ends, Exit or Escape, the program ends with it, and well.
int RunConverter(ModalPrompts& prompts, const QString& fileToOpen) {
  ConverterDialog dialog(prompts);
  dialog.Run(fileToOpen);
  return 0;
}

} // namespace korvane::app
