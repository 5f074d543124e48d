#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/layout_grid.h"
#include "app/output_formats.h"
#include "app/recording_facts.h"
#include "app/run_messages.h"
#include "platform/block_allocator.h"
#include "runs/run_host.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace korvane::app {

class ModalPrompts;
class FactsReader;

// The main dialog, "PVA to MPG Converter": the user chooses a PVA file (or
// several, or drops them on the window), sees the input path and the output
// path derived from it, the kind of output and where it goes, what the
// recording holds, and starts the conversions. It is the host of the runs it
// starts: they move its progress bar through it; when a run has returned,
// the dialog shows its messages for the result, and opens the file choice
// again when the run could not open its input.
//
// While a run converts, the dialog keeps serving the window system (pings,
// exposure, repaints), at each step of the progress bar and at least every
// 100 ms. Of the user's input it takes only Escape, Exit and the close box,
// which ask whether to stop; every other control is disabled until the run
// has returned, so nothing starts a second run inside the first.
//
// The kind of output and the output folder are remembered between runs of
// the program (QSettings, organisation and application "korvane").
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
    QComboBox* format = nullptr;     // the kind of output, beside Convert to:
    QPushButton* folder = nullptr;   // chooses the output folder
    QLineEdit* folderPath = nullptr; // the output folder; empty: beside each recording
    QLabel* facts = nullptr;         // what the recording holds, in short
    QPushButton* details = nullptr;  // the whole report on the recording
  };

  explicit ConverterDialog(ModalPrompts& prompts, QWidget* parent = nullptr);
  ~ConverterDialog() override;
  ConverterDialog(const ConverterDialog&) = delete;
  ConverterDialog& operator=(const ConverterDialog&) = delete;

  // Opens the file chooser over the dialog before it is first shown (or takes
  // fileToOpen as chosen, when it names a file), then shows the dialog and
  // returns when it has ended: Accepted by Exit or Enter, Rejected by Escape
  // or the close box.
  int Run(const QString& fileToOpen = {});

  // The commands of File:, Convert to: (into the kind the drop-down shows)
  // and the hidden m2v button. Called from code they work while their
  // buttons are hidden or disabled, except that a conversion asked for during
  // a run does nothing.
  void ChooseFile();
  void ConvertToChosenFormat();
  void ConvertToElementaryStream();
  // The commands of Folder: and Details.
  void ChooseFolder();
  void ShowDetails();

  // Takes the recordings as chosen: one is shown in the fields, several are
  // converted one after another by the next Convert to:.
  void TakeChosenFiles(const QStringList& paths);

  // The paths as last taken: from the chooser, and from the fields as a
  // conversion starts and as the dialog ends with Exit or Enter.
  const QString& inputPath() const { return m_inputPath; }
  const QString& outputPath() const { return m_outputPath; }
  // The recordings the next Convert to: converts one after another; empty
  // unless several were chosen together.
  const QStringList& batch() const { return m_batch; }

  const Controls& controls() const { return m_controls; }
  GridScale gridScale() const { return m_gridScale; }
  // Where the runs' converters take their buffers.
  void SetBlockAllocator(BlockAllocator& allocator) { m_blockAllocator = &allocator; }

  // The run's side.
  void SetProgress(int position) override;
  bool StopRequested() override;
  void PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) override;
  void InputEnded(const InputEnd& end) override;
  // One recording at a time: the machine's cores are the run's.
  unsigned CoresForRun() const override;

  // Exit and Enter take the fields' paths, then end the dialog; Escape and
  // the close box end it as it is. During a run each asks to stop it instead.
  void accept() override;
  void reject() override;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // What one recording's conversion came to, for its boxes or a batch's list.
  struct FileResult {
    RunMessages messages;
    std::optional<QString> error; // a failed read, write, close or rename: an error box
    std::string readyDetail;      // the line under "Ready!"
    bool stopped = false;         // the user stopped it; its output was removed
    bool stoppedAtDamage = false; // a program stream that a damaged packet ended
  };

  void CreateControls();
  void LoadSettings();
  // Shows the two paths in the fields, each from its start.
  void ShowPaths();
  void ShowOutputName();
  void TakeFieldPaths();
  void TakeChosenFile(const QString& path);
  const DialogFormat& ChosenFormat() const;
  std::string OutputFolder() const;
  QMessageBox::StandardButton ShowBox(const QString& text, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                      const QString& detail = {});
  void ShowHelp();

  // Runs the conversion of the recordings in the fields (or of the batch)
  // with the window kept alive and only stopping allowed.
  void Converting(const outputs::OutputChoice& choice);
  void ConvertBatch(const QStringList& inputs, const outputs::OutputChoice& choice);
  // Converts input into temporary files beside its outputs, which take the
  // outputs' names only when the run has finished them.
  FileResult ConvertFile(const std::string& input, const outputs::OutputChoice& choice);
  FileResult ConvertInto(const DialogRun& run);
  // Shows a single conversion's boxes; true when it asks to go on with mending.
  void ShowFileResult(const FileResult& result, const DialogRun& run);
  QString BatchLine(const QString& input, const FileResult& result) const;
  void EnableCommands(bool enable);
  void ServeWindowSystem();
  void ReadFacts();

  ModalPrompts& m_prompts;
  GridScale m_gridScale;
  Controls m_controls;
  QString m_inputPath;
  QString m_outputPath; // m_inputPath + the chosen kind's extension
  QStringList m_batch;
  BlockAllocator* m_blockAllocator = &BlockAllocator::Heap();
  std::unique_ptr<FactsReader> m_factsReader;
  QString m_factsDetails;

  bool m_converting = false;
  bool m_stopAsked = false;              // since the run last asked
  std::optional<RunFindings> m_findings; // of the run going on
  QElapsedTimer m_sinceEventsServed;
};

} // namespace korvane::app
