#pragma once

#include <QString>

#include "app/framework/win_app.h"

namespace korvane::app {

// The application: its whole life is the main dialog, run modally.
class CPvaConverterApp : public CWinApp {
public:
  // Runs the main dialog and returns false, so the program ends when it closes.
  bool InitInstance() override;
  // A short box saying what the dialog does.
  void OnHelp() override;

  // The file named on the command line: the dialog starts with it chosen
  // instead of opening the chooser.
  QString m_fileToOpen;
};

extern CPvaConverterApp theApp;

} // namespace korvane::app
