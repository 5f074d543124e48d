#include "app/pva_converter_dlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <cstring>

#include "app/framework/data_exchange.h"
#include "app/framework/file_dialog.h"
#include "app/framework/win_app.h"
#include "app/local_text.h"
#include "app/recording_check.h"
#include "app/res/icon_resources.h"
#include "app/res/resource.h"
#include "platform/file.h"
#include "platform/replacing_output.h"
#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"

namespace korvane::app {
namespace {

// The longest a run goes without serving the window system; desktops call a
// window that leaves their ping unanswered for a few seconds hung.
constexpr qint64 kEventIntervalMs = 100;

// "All Files" is "*", not "*.*", so that names without a dot are listed too.
const QStringList kPvaFileFilters = {QStringLiteral("PVA Files (*.pva)"), QStringLiteral("PAV Files (*.pav)"),
                                     QStringLiteral("All Files (*)")};

// The template's 8-point "MS Sans Serif", or its outline successor of the same
// metrics, or else the system's sans-serif: the layout follows whichever font
// it gets, since dialog units scale with the font.
QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

// A button that labels the field to its right, with its text at its right edge.
QPushButton* LabelButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setStyleSheet(QStringLiteral("text-align: right; padding-right: 3px"));
  return button;
}

// A failed read, write or close leaves the run at once; the user sees the
// file layer's sentence in an error box and the dialog is idle again.
template <class Run>
void ReportingFileErrors(Run run) {
  try {
    run();
  } catch (const FileError& error) {
    AfxMessageBox(FromLocalText(DescribeFileError(error)), QMessageBox::Critical);
  }
}

// The output field follows the input field: the whole input name with ".mpg"
// appended, and nothing while there is no input name.
QString OutputPathFor(const QString& inputPath) {
  return inputPath.isEmpty() ? QString() : inputPath + QStringLiteral(".mpg");
}

// Whether the output a run wrote may take the place of the file its name
// holds: it converted, or a damaged packet ended it after some of the input.
// A run that converted nothing of its input replaces nothing.
bool FinishedOutput(RunOutcome outcome, const InputEnd& end) {
  return outcome == RunOutcome::Converted || (outcome == RunOutcome::FormatError && end.offset > 0);
}

} // namespace

// IDD_MAIN: 240 x 86 dialog units; a window of its own (with its own taskbar
// entry), with caption, close and minimise boxes, fixed in size.
CPvaConverterDlg::CPvaConverterDlg(QWidget* parent) : CDialog(DialogFont(), parent), m_hIcon(MainFrameIcon()) {
  setWindowTitle(QStringLiteral("PVA to MPG Converter"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(MapDialogRect({0, 0, 240, 86}).size());
  CreateControls();
  connect(new QShortcut(Qt::Key_F1, this), &QShortcut::activated, this, [this] {
    if (!m_converting)
      AfxGetApp()->OnHelp();
  });
}

// The controls in Tab order, at their places in dialog units. Exit is the
// default button, which Enter presses unless another button has the focus.
void CPvaConverterDlg::CreateControls() {
  auto* exit = AddControl(IDOK, {7, 65, 60, 14}, new QPushButton(QStringLiteral("E&xit"), this));
  auto* input = AddControl(IDC_INPUT_PATH, {77, 8, 155, 12}, new QLineEdit(this));
  auto* file = AddControl(IDC_FILE, {8, 7, 60, 14}, LabelButton(QStringLiteral("&File:"), this));
  auto* convert = AddControl(IDC_CONVERT, {7, 26, 60, 14}, LabelButton(QStringLiteral("&Convert to:"), this));
  auto* bar = AddControl(IDC_PROGRESS, {8, 45, 225, 15}, new QProgressBar(this));
  auto* m2v = AddControl(IDC_M2V, {75, 65, 50, 14}, new QPushButton(QStringLiteral("m2v"), this));
  auto* output = AddControl(IDC_OUTPUT_PATH, {77, 26, 155, 12}, new QLineEdit(this));
  auto* notice = AddControl(IDC_STATIC, {156, 70, 77, 9}, new QLabel(QStringLiteral("\u00A9 Korvane authors"), this));

  exit->setDefault(true);
  bar->setValue(0);
  bar->setTextVisible(false); // a plain continuous bar, no percentage
  m2v->setEnabled(false);     // never shown, never enabled: its command comes only from code
  m2v->hide();
  output->setReadOnly(true);
  notice->setAlignment(Qt::AlignRight | Qt::AlignTop);

  connect(exit, &QPushButton::clicked, this, &CPvaConverterDlg::OnOK);
  connect(file, &QPushButton::clicked, this, &CPvaConverterDlg::OnFile);
  connect(convert, &QPushButton::clicked, this, &CPvaConverterDlg::OnConvert);
  connect(m2v, &QPushButton::clicked, this, &CPvaConverterDlg::OnM2v);
  connect(input, &QLineEdit::textChanged, output, [output](const QString& text) {
    output->setText(OutputPathFor(text));
    output->setCursorPosition(0);
  });
}

void CPvaConverterDlg::DoDataExchange(CDataExchange& exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_PROGRESS, m_progress);
  DDX_Text(exchange, IDC_INPUT_PATH, m_inputPath);
  DDX_Text(exchange, IDC_OUTPUT_PATH, m_outputPath);
}

// The file choice opens before the dialog is first shown, unless the command
// line named the file; the dialog appears when it closes, confirmed or not.
bool CPvaConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowIcon(m_hIcon); // one icon, both images: 32 x 32 and 16 x 16
  if (m_fileToOpen.isEmpty())
    OnFile();
  else
    TakeChosenFile(m_fileToOpen);
  return true;
}

// Cancelling changes nothing, neither the members nor the fields.
void CPvaConverterDlg::OnFile() {
  CFileDialog chooser(kPvaFileFilters, this);
  if (chooser.DoModal() == IDOK)
    TakeChosenFile(chooser.GetPathName());
}

// The output goes next to the input, under its whole name with ".mpg" appended.
void CPvaConverterDlg::TakeChosenFile(const QString& path) {
  m_inputPath = path;
  m_outputPath = OutputPathFor(path);
  UpdateData(false);
}

void CPvaConverterDlg::OnConvert() {
  Converting([this] {
    ConvertInto(ToLocalPath(m_outputPath), QStringLiteral("Cannot open MPG output file:\n%1").arg(m_outputPath),
                [this](const std::string& input, const std::string& writePath) {
                  return RunProgramStream(*this, input, writePath, *m_blockAllocator);
                });
  });
}

void CPvaConverterDlg::OnM2v() {
  Converting([this] {
    ConvertInto(ElementaryStreamOutputPath(ToLocalPath(m_inputPath)), QStringLiteral("File Error"),
                [this](const std::string& input, const std::string& writePath) {
                  return RunElementaryStream(*this, input, writePath, *m_blockAllocator);
                });
  });
}

// A file already at the output stays byte for byte until the run has finished
// the new one: a stop, a failure or a refused input leaves it as it was.
void CPvaConverterDlg::ConvertInto(const std::string& output, const QString& outputNotCreated, const RunInto& run) {
  const std::string input = ToLocalPath(m_inputPath);
  switch (CheckRecording(input)) {
  case RecordingCheck::Unopened:
    // The run fails on the input before it touches any output, and says so
    // in its own words (the program-stream run offers the choice again).
    run(input, std::string());
    return;
  case RecordingCheck::NotPva:
    AfxMessageBox(QStringLiteral("Not a PVA file:\n\"%1\"").arg(m_inputPath), QMessageBox::Warning);
    return;
  case RecordingCheck::Recording:
  case RecordingCheck::Stream: break;
  }

  ReplacingOutput replacing(output); // abandons the temporary file on every way out
  if (!replacing.Begin()) {
    AfxMessageBox(outputNotCreated, QMessageBox::Warning);
    return;
  }
  m_inputEnd = {};
  RunOutcome outcome = RunOutcome::Stopped;
  try {
    outcome = run(input, replacing.writePath());
  } catch (const FileError& error) {
    // The user knows the output by its own name, not the temporary one's.
    if (error.path() == replacing.writePath())
      throw FileError(error.operation(), output, error.systemError());
    throw;
  }
  if (FinishedOutput(outcome, m_inputEnd) && !replacing.Commit())
    AfxMessageBox(FromLocalText("Replacing \"" + output + "\" failed: " + std::strerror(replacing.systemError())),
                  QMessageBox::Critical);
}

void CPvaConverterDlg::Converting(const std::function<void()>& run) {
  if (m_converting)
    return;
  UpdateData(true); // the paths the fields show, typed or chosen
  m_converting = true;
  m_stopAsked = false;
  const QPointer<QWidget> focus = focusWidget();
  EnableCommands(false);
  m_sinceEventsServed.start();
  ReportingFileErrors(run);
  EnableCommands(true);
  if (focus)
    focus->setFocus();
  m_converting = false;
}

// Everything but Exit, the bar and the notice, which take no command anyway.
void CPvaConverterDlg::EnableCommands(bool enable) {
  for (int id : {IDC_INPUT_PATH, IDC_FILE, IDC_CONVERT, IDC_OUTPUT_PATH})
    GetDlgItem(id)->setEnabled(enable);
}

void CPvaConverterDlg::ServeWindowSystem() {
  QCoreApplication::processEvents();
  m_sinceEventsServed.start();
}

void CPvaConverterDlg::OnOK() {
  if (m_converting)
    m_stopAsked = true;
  else
    CDialog::OnOK();
}

void CPvaConverterDlg::OnCancel() {
  if (m_converting)
    m_stopAsked = true;
  else
    CDialog::OnCancel();
}

// Asked before each packet. The question waits for the packet boundary, so a
// "No" goes on exactly where the run was.
bool CPvaConverterDlg::StopRequested() {
  if (m_sinceEventsServed.hasExpired(kEventIntervalMs))
    ServeWindowSystem();
  if (!m_stopAsked)
    return false;
  m_stopAsked = false;
  return AfxMessageBox(QStringLiteral("Stop the conversion?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CPvaConverterDlg::SetProgress(int position) {
  m_progress.SetPos(position);
  if (m_converting)
    ServeWindowSystem();
}

void CPvaConverterDlg::InputEnded(const InputEnd& end) { m_inputEnd = end; }

void CPvaConverterDlg::ShowMessage(std::string_view text) { AfxMessageBox(FromLocalText(text), QMessageBox::Warning); }

void CPvaConverterDlg::ChooseInputAgain() { OnFile(); }

} // namespace korvane::app
