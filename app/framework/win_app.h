#pragma once

#include <QIcon>
#include <QString>

#include "app/framework/modal_prompts.h"

class QWidget;

namespace korvane::app {

// The application object. The program has exactly one, a static object; its
// constructor makes it the one AfxGetApp() answers with.
class CWinApp {
public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The program's work. True asks for the event loop; false ends the program.
  virtual bool InitInstance() { return true; }
  // The program's exit status.
  virtual int ExitInstance() { return 0; }
  // Commands that no window handled; false when the application has none for id.
  virtual bool OnCommand(int id);

  // The application's name, the caption of every message box: the program
  // file's name without its extension.
  QString AppName() const;
  // An icon of the program's resources, with all its images.
  QIcon LoadIcon(int resourceId) const;
  // A modal box owned by the main window and captioned with the application's name.
  void DoMessageBox(const QString& text, MessageIcon icon);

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
void AfxMessageBox(const QString& text, MessageIcon icon);

// "korvane" for "/usr/bin/korvane", "Korvane" for "Korvane.EXE".
QString ApplicationNameFromProgramFile(const QString& programFile);

// The life of the program once Qt's application object exists: names the
// application after its program file, runs InitInstance, the event loop
// only if InitInstance asks for it, then ExitInstance.
int AfxWinMain();

} // namespace korvane::app
