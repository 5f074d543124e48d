#pragma once

#include <QIcon>
#include <QString>

#include "app/framework/dialog.h"
#include "app/framework/progress_ctrl.h"
#include "runs/run_host.h"

namespace korvane::app {

// The main dialog: the user chooses a PVA file, sees the input path and the
// output path derived from it, and starts the conversions. It is the host of
// the runs it starts: they move its progress bar and show their messages
// through it, and a program-stream run that cannot open its input opens the
// file choice again.
class CPvaConverterDlg : public CDialog, public RunHost {
public:
  explicit CPvaConverterDlg(QWidget* parent = nullptr);

  // The run's side.
  void SetProgress(int position) override;
  void ShowMessage(std::string_view text) override;
  void ChooseInputAgain() override;

  CProgressCtrl m_progress;
  // Set by the file choice. The fields come back into the members only as
  // the dialog ends with OK, so text typed into the input field never
  // reaches a run.
  QString m_inputPath;
  QString m_outputPath; // m_inputPath + ".mpg"
  QIcon m_hIcon;

protected:
  void DoDataExchange(CDataExchange& exchange) override;
  bool OnInitDialog() override;

private:
  void CreateControls();

  void OnFile();
  void OnConvert();
  void OnM2v();
};

} // namespace korvane::app
