#pragma once

#include <QCoreApplication>

#include "app/framework/modal_prompts.h"

namespace korvane::app {

// The application object. The program has exactly one, a static object; its
// constructor makes it the one AfxGetApp() answers with.
class CWinApp {
public:
  CWinApp();
  virtual ~CWinApp();

  // The program's work. True asks for the event loop; false ends the program.
  virtual bool InitInstance() { return true; }
  // The program's exit status.
  virtual int ExitInstance() { return 0; }
  // F1 in a dialog.
  virtual void OnHelp() {}

  // The application's name, the caption of every message box: the program
  // file's name without its extension.
  QString AppName() const { return QCoreApplication::applicationName(); }
  // A modal box owned by the main window and captioned with the application's
  // name; the button that closed it.
  QMessageBox::StandardButton DoMessageBox(const QString& text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons);

  ModalPrompts& Prompts();
  // Replaces the modal chooser and message box; nullptr restores the platform's.
  void SetPrompts(ModalPrompts* prompts) { m_prompts = prompts; }

  // The window that owns the message boxes: the main dialog while it runs.
  QWidget* m_pMainWnd = nullptr;

private:
  ModalPrompts* m_prompts = nullptr;
};

CWinApp* AfxGetApp();

// A message box of the application, as DoMessageBox.
QMessageBox::StandardButton AfxMessageBox(const QString& text, QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// "korvane" for "/usr/bin/korvane", "Korvane" for "Korvane.EXE".
QString ApplicationNameFromProgramFile(const QString& programFile);

// The life of the program once Qt's application object exists: names the
// application after its program file, runs InitInstance, the event loop
// only if InitInstance asks for it, then ExitInstance.
int AfxWinMain();

} // namespace korvane::app
