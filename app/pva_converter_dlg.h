#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <functional>
#include <string>

#include "app/framework/dialog.h"
#include "app/framework/progress_ctrl.h"
#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_outcome.h"

namespace korvane::app {

// The main dialog: the user chooses a PVA file, sees the input path and the
// output path derived from it, and starts the conversions. It is the host of
// the runs it starts: they move its progress bar and show their messages
// through it, and a program-stream run that cannot open its input opens the
// file choice again.
//
// While a run converts, the dialog keeps serving the window system (pings,
// exposure, repaints), at each step of the progress bar and at least every
// 100 ms. Of the user's input it takes only Escape, Exit and the close box,
// which ask whether to stop; every other control is disabled until the run
// has returned, so nothing starts a second run inside the first.
class CPvaConverterDlg : public CDialog, public RunHost {
public:
  explicit CPvaConverterDlg(QWidget* parent = nullptr);

  // The run's side.
  void SetProgress(int position) override;
  void ShowMessage(std::string_view text) override;
  void ChooseInputAgain() override;
  bool StopRequested() override;
  void InputEnded(const InputEnd& end) override;

  CProgressCtrl m_progress;
  // Set by the file choice, shown in the fields. What is typed into the
  // input field comes back into the members as a conversion starts and as the
  // dialog ends with OK; the output field follows the input field as it changes.
  QString m_inputPath;
  QString m_outputPath; // m_inputPath + ".mpg"
  QIcon m_hIcon;
  // Taken as chosen at start, instead of opening the chooser, when not empty.
  QString m_fileToOpen;
  // Where the runs' converters take their buffers.
  BlockAllocator* m_blockAllocator = &BlockAllocator::Heap();

protected:
  void DoDataExchange(CDataExchange& exchange) override;
  bool OnInitDialog() override;
  // During a run, Exit, Enter, Escape and the close box ask to stop it instead.
  void OnOK() override;
  void OnCancel() override;

private:
  void CreateControls();
  // Runs one conversion with the window kept alive and only stopping allowed.
  void Converting(const std::function<void()>& run);
  void EnableCommands(bool enable);
  void ServeWindowSystem();

  // A run from an input into the file it is given to write.
  using RunInto = std::function<RunOutcome(const std::string& input, const std::string& writePath)>;
  // Runs run on the input field's file into a temporary file beside output,
  // which takes the output's name only when the run has finished it.
  void ConvertInto(const std::string& output, const QString& outputNotCreated, const RunInto& run);

  void OnFile();
  void TakeChosenFile(const QString& path);
  void OnConvert();
  void OnM2v();

  bool m_converting = false;
  bool m_stopAsked = false; // since the run last asked
  InputEnd m_inputEnd;      // of the last run
  QElapsedTimer m_sinceEventsServed;
};

} // namespace korvane::app
