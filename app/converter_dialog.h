#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>

#include "app/layout_grid.h"
#include "app/run_messages.h"
#include "platform/block_allocator.h"
#include "runs/run_host.h"
#include "runs/run_request.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace korvane::app {

class ModalPrompts;

// The main dialog, "PVA to MPG Converter": the user chooses a PVA file, sees
// the input path and the output path derived from it, and starts the
// conversions. It is the host of the runs it starts: they move its progress
// bar through it; when a run has returned, the dialog shows its messages for
// the result, and opens the file choice again when the program-stream run
// could not open its input.
//
// While a run converts, the dialog keeps serving the window system (pings,
// exposure, repaints), at each step of the progress bar and at least every
// 100 ms. Of the user's input it takes only Escape, Exit and the close box,
// which ask whether to stop; every other control is disabled until the run
// has returned, so nothing starts a second run inside the first.
class ConverterDialog : public QDialog, public RunHost {
public:
  // The controls, in Tab order.
  struct Controls {
    QPushButton* exit = nullptr;
    QLineEdit* input = nullptr;
    QPushButton* file = nullptr;
    QPushButton* convert = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* m2v = nullptr; // never shown, never enabled: its command comes only from code
    QLineEdit* output = nullptr;
    QLabel* notice = nullptr;
  };

  explicit ConverterDialog(ModalPrompts& prompts, QWidget* parent = nullptr);

  // Opens the file chooser over the dialog before it is first shown (or takes
  // fileToOpen as chosen, when it names a file), then shows the dialog and
  // returns when it has ended: Accepted by Exit or Enter, Rejected by Escape
  // or the close box.
  int Run(const QString& fileToOpen = {});

  // The commands of File:, Convert to: and the hidden m2v button. Called from
  // code they work while their buttons are hidden or disabled, except that a
  // conversion asked for during a run does nothing.
  void ChooseFile();
  void ConvertToProgramStream();
  void ConvertToElementaryStream();

  // The paths as last taken: from the chooser, and from the fields as a
  // conversion starts and as the dialog ends with Exit or Enter.
  const QString& inputPath() const { return m_inputPath; }
  const QString& outputPath() const { return m_outputPath; }

  const Controls& controls() const { return m_controls; }
  GridScale gridScale() const { return m_gridScale; }
  // Where the runs' converters take their buffers.
  void SetBlockAllocator(BlockAllocator& allocator) { m_blockAllocator = &allocator; }

  // The run's side.
  void SetProgress(int position) override;
  bool StopRequested() override;

  // Exit and Enter take the fields' paths, then end the dialog; Escape and
  // the close box end it as it is. During a run each asks to stop it instead.
  void accept() override;
  void reject() override;

private:
  void CreateControls();
  // Shows the two paths in the fields, each from its start.
  void ShowPaths();
  void TakeFieldPaths();
  void TakeChosenFile(const QString& path);
  QMessageBox::StandardButton ShowBox(const QString& text, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);
  void ShowHelp();

  // Runs one conversion with the window kept alive and only stopping allowed.
  void Converting(RunKind kind);
  // Runs the conversion of request.input into a temporary file beside
  // request.output, which takes the output's name only when the run has
  // finished it, then tells the result.
  void ConvertInto(const RunRequest& request);
  void ShowRunMessages(const RunMessages& messages);
  void EnableCommands(bool enable);
  void ServeWindowSystem();

  ModalPrompts& m_prompts;
  GridScale m_gridScale;
  Controls m_controls;
  QString m_inputPath;
  QString m_outputPath; // m_inputPath + ".mpg"
  BlockAllocator* m_blockAllocator = &BlockAllocator::Heap();

  bool m_converting = false;
  bool m_stopAsked = false; // since the run last asked
  QElapsedTimer m_sinceEventsServed;
};

} // namespace korvane::app
