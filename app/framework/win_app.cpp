#include "app/framework/win_app.h"

#include <QApplication>
#include <QFileInfo>

#include "app/framework/program_resources.h"

namespace korvane::app {
namespace {

constinit CWinApp* s_application = nullptr;

QtModalPrompts& PlatformPrompts() {
  static QtModalPrompts prompts;
  return prompts;
}

} // namespace

CWinApp::CWinApp() { s_application = this; }

CWinApp::~CWinApp() {
  if (s_application == this)
    s_application = nullptr;
}

bool CWinApp::OnCommand(int) { return false; }

QString CWinApp::AppName() const { return QCoreApplication::applicationName(); }

QIcon CWinApp::LoadIcon(int resourceId) const { return ProgramIconResource(resourceId); }

void CWinApp::DoMessageBox(const QString& text, MessageIcon icon) {
  Prompts().ShowMessageBox(m_pMainWnd, AppName(), text, icon);
}

ModalPrompts& CWinApp::Prompts() { return m_prompts ? *m_prompts : PlatformPrompts(); }

CWinApp* AfxGetApp() { return s_application; }

void AfxMessageBox(const QString& text, MessageIcon icon) { AfxGetApp()->DoMessageBox(text, icon); }

QString ApplicationNameFromProgramFile(const QString& programFile) { return QFileInfo(programFile).completeBaseName(); }

int AfxWinMain() {
  QCoreApplication::setApplicationName(ApplicationNameFromProgramFile(QCoreApplication::applicationFilePath()));
  CWinApp* application = AfxGetApp();
  if (application->InitInstance())
    QApplication::exec();
  return application->ExitInstance();
}

} // namespace korvane::app
