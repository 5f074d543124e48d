/*
 * Keeps track of the application object and runs the program through it. Constructing a CWinApp
 * registers it in a pointer that AfxMessageBox and AfxWinMain dereference, so one must exist
 * before either is called.
 */
#include "app/framework/win_app.h"

#include <QApplication>
#include <QFileInfo>

namespace korvane::app {
namespace {

// Constant initialisation comes before any constructor runs, so a static CWinApp in another source
// file cannot have its registration overwritten by this null.
constinit CWinApp* s_application = nullptr;
constinit QtModalPrompts s_platformPrompts;

} // namespace

CWinApp::CWinApp() { s_application = this; }

CWinApp::~CWinApp() {
  // Destroying an object that a later one has replaced leaves the later one registered.
  if (s_application == this)
    s_application = nullptr;
}

QMessageBox::StandardButton CWinApp::DoMessageBox(const QString& text, QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons) {
  return Prompts().ShowMessageBox(m_pMainWnd, AppName(), text, icon, buttons);
}

ModalPrompts& CWinApp::Prompts() { return m_prompts ? *m_prompts : s_platformPrompts; }

CWinApp* AfxGetApp() { return s_application; }

QMessageBox::StandardButton AfxMessageBox(const QString& text, QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons) {
  return AfxGetApp()->DoMessageBox(text, icon, buttons);
}

QString ApplicationNameFromProgramFile(const QString& programFile) { return QFileInfo(programFile).completeBaseName(); }

int AfxWinMain() {
  // Set before InitInstance, so that AppName already answers with this name there.
  QCoreApplication::setApplicationName(ApplicationNameFromProgramFile(QCoreApplication::applicationFilePath()));
  CWinApp* application = AfxGetApp();
  if (application->InitInstance())
    QApplication::exec();
  return application->ExitInstance();
}

} // namespace korvane::app
