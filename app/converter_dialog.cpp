#include "app/converter_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <cstring>

#include "app/help_text.h"
#include "app/local_text.h"
#include "app/modal_prompts.h"
#include "app/recording_check.h"
#include "app/res/icon_resources.h"
#include "platform/file.h"
#include "platform/replacing_output.h"
#include "runs/conversion_run.h"

namespace korvane::app {
namespace {

// The longest a run goes without serving the window system; desktops call a
// window that leaves their ping unanswered for a few seconds hung.
constexpr qint64 kEventIntervalMs = 100;

// "All Files" is "*", not "*.*", so that names without a dot are listed too.
const QStringList kPvaFileFilters = {QStringLiteral("PVA Files (*.pva)"), QStringLiteral("PAV Files (*.pav)"),
                                     QStringLiteral("All Files (*)")};

// The dialog's size on its grid, and where each control stands on it.
constexpr GridRect kDialogSize = {0, 0, 240, 86};
constexpr GridRect kExitPlace = {7, 65, 60, 14};
constexpr GridRect kInputPlace = {77, 8, 155, 12};
constexpr GridRect kFilePlace = {8, 7, 60, 14};
constexpr GridRect kConvertPlace = {7, 26, 60, 14};
constexpr GridRect kProgressPlace = {8, 45, 225, 15};
constexpr GridRect kM2vPlace = {75, 65, 50, 14};
constexpr GridRect kOutputPlace = {77, 26, 155, 12};
constexpr GridRect kNoticePlace = {156, 70, 77, 9};

// The drawn font, 8-point "MS Sans Serif", or its outline successor of the
// same metrics, or else the system's sans-serif: the layout follows whichever
// font it gets, since its grid scales with the font.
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

// The output field follows the input field: the whole input name with ".mpg"
// appended, and nothing while there is no input name.
QString OutputPathFor(const QString& inputPath) {
  return inputPath.isEmpty() ? QString() : inputPath + QStringLiteral(".mpg");
}

// Whether the output a run wrote may take the place of the file its name
// holds: it converted, or a damaged packet ended it after some of the input.
// A run that converted nothing of its input replaces nothing.
bool FinishedOutput(const RunResult& result) {
  return result.outcome == RunOutcome::Converted ||
         (result.outcome == RunOutcome::FormatError && result.end.offset > 0);
}

} // namespace

// A window of its own (with its own taskbar entry), with caption, close and
// minimise boxes, fixed in size.
ConverterDialog::ConverterDialog(ModalPrompts& prompts, QWidget* parent) : QDialog(parent), m_prompts(prompts) {
  setFont(DialogFont());
  m_gridScale = GridScaleOf(QFontMetrics(font()));
  setWindowTitle(QStringLiteral("PVA to MPG Converter"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setWindowIcon(ApplicationIcon()); // one icon, both images: 32 x 32 and 16 x 16
  setFixedSize(ToPixels(kDialogSize, m_gridScale).size());
  CreateControls();
  connect(new QShortcut(Qt::Key_F1, this), &QShortcut::activated, this, [this] {
    if (!m_converting)
      ShowHelp();
  });
}

// The controls in Tab order, at their places on the grid. Exit is the
// default button, which Enter presses unless another button has the focus.
void ConverterDialog::CreateControls() {
  const auto place = [this](QWidget* control, const GridRect& rect) {
    control->setGeometry(ToPixels(rect, m_gridScale));
  };
  Controls& c = m_controls;
  place(c.exit = new QPushButton(QStringLiteral("E&xit"), this), kExitPlace);
  place(c.input = new QLineEdit(this), kInputPlace);
  place(c.file = LabelButton(QStringLiteral("&File:"), this), kFilePlace);
  place(c.convert = LabelButton(QStringLiteral("&Convert to:"), this), kConvertPlace);
  place(c.progress = new QProgressBar(this), kProgressPlace);
  place(c.m2v = new QPushButton(QStringLiteral("m2v"), this), kM2vPlace);
  place(c.output = new QLineEdit(this), kOutputPlace);
  place(c.notice = new QLabel(QStringLiteral("\u00A9 Korvane authors"), this), kNoticePlace);

  c.exit->setDefault(true);
  c.progress->setRange(0, 100);
  c.progress->setValue(0);
  c.progress->setTextVisible(false); // a plain continuous bar, no percentage
  c.m2v->setEnabled(false);
  c.m2v->hide();
  c.output->setReadOnly(true);
  c.notice->setAlignment(Qt::AlignRight | Qt::AlignTop);

  connect(c.exit, &QPushButton::clicked, this, &ConverterDialog::accept);
  connect(c.file, &QPushButton::clicked, this, &ConverterDialog::ChooseFile);
  connect(c.convert, &QPushButton::clicked, this, &ConverterDialog::ConvertToProgramStream);
  connect(c.m2v, &QPushButton::clicked, this, &ConverterDialog::ConvertToElementaryStream);
  connect(c.input, &QLineEdit::textChanged, c.output, [output = c.output](const QString& text) {
    output->setText(OutputPathFor(text));
    output->setCursorPosition(0);
  });
}

// The file choice opens before the dialog is first shown, unless the command
// line named the file; the dialog appears when it closes, confirmed or not.
// Qt then gives the focus to the first control in Tab order, Exit.
int ConverterDialog::Run(const QString& fileToOpen) {
  if (fileToOpen.isEmpty())
    ChooseFile();
  else
    TakeChosenFile(fileToOpen);
  return exec();
}

void ConverterDialog::ShowPaths() {
  m_controls.input->setText(m_inputPath);
  m_controls.input->setCursorPosition(0);
  m_controls.output->setText(m_outputPath);
  m_controls.output->setCursorPosition(0);
}

void ConverterDialog::TakeFieldPaths() {
  m_inputPath = m_controls.input->text();
  m_outputPath = m_controls.output->text();
}

// Cancelling changes nothing, neither the paths nor the fields.
void ConverterDialog::ChooseFile() {
  if (const std::optional<QString> chosen = m_prompts.ChooseFileToOpen(this, kPvaFileFilters))
    TakeChosenFile(*chosen);
}

// The output goes next to the input, under its whole name with ".mpg" appended.
void ConverterDialog::TakeChosenFile(const QString& path) {
  m_inputPath = path;
  m_outputPath = OutputPathFor(path);
  ShowPaths();
}

// A modal box owned by the dialog, captioned with the application's name.
QMessageBox::StandardButton ConverterDialog::ShowBox(const QString& text, QMessageBox::Icon icon,
                                                     QMessageBox::StandardButtons buttons) {
  return m_prompts.ShowMessageBox(this, QCoreApplication::applicationName(), text, icon, buttons);
}

void ConverterDialog::ShowHelp() { ShowBox(HelpText(), QMessageBox::Information); }

void ConverterDialog::ConvertToProgramStream() { Converting(RunKind::ProgramStream); }

void ConverterDialog::ConvertToElementaryStream() { Converting(RunKind::ElementaryStream); }

// A failed read, write or close leaves the run at once; the user sees the
// file layer's sentence in an error box and the dialog is idle again.
void ConverterDialog::Converting(RunKind kind) {
  if (m_converting)
    return;
  TakeFieldPaths(); // the paths the fields show, typed or chosen
  m_converting = true;
  m_stopAsked = false;
  const QPointer<QWidget> focus = focusWidget();
  EnableCommands(false);
  m_sinceEventsServed.start();
  const std::string input = ToLocalPath(m_inputPath);
  const std::string output =
      kind == RunKind::ProgramStream ? ToLocalPath(m_outputPath) : ElementaryStreamOutputPath(input);
  try {
    ConvertInto(RunRequest{{input}, {output}, kind, {m_blockAllocator}});
  } catch (const FileError& error) {
    ShowBox(FromLocalText(DescribeFileError(error)), QMessageBox::Critical);
  }
  EnableCommands(true);
  if (focus)
    focus->setFocus();
  m_converting = false;
}

// A file already at the output stays byte for byte until the run has finished
// the new one: a stop, a failure or a refused input leaves it as it was.
void ConverterDialog::ConvertInto(const RunRequest& request) {
  switch (CheckRecording(request.input.path)) {
  case RecordingCheck::Unopened: {
    // The run fails on the input before it touches any output, and the
    // result says so (the program-stream run offers the choice again).
    RunRequest withoutOutput = request;
    withoutOutput.output = {};
    ShowRunMessages(DescribeRun(request, RunConversion(*this, withoutOutput)));
    return;
  }
  case RecordingCheck::NotPva:
    ShowBox(QStringLiteral("Not a PVA file:\n\"%1\"").arg(m_inputPath), QMessageBox::Warning);
    return;
  case RecordingCheck::Recording:
  case RecordingCheck::Stream: break;
  }

  const std::string& output = request.output.path;
  ReplacingOutput replacing(output); // abandons the temporary file on every way out
  if (!replacing.Begin()) {
    ShowBox(FromLocalText(DescribeOutputNotCreated(request)), QMessageBox::Warning);
    return;
  }
  RunRequest intoTemporary = request;
  intoTemporary.output.path = replacing.writePath();
  RunResult result;
  try {
    result = RunConversion(*this, intoTemporary);
  } catch (const FileError& error) {
    // The user knows the output by its own name, not the temporary one's.
    if (error.path() == replacing.writePath())
      throw FileError(error.operation(), output, error.systemError());
    throw;
  }
  // The output takes its name before "Ready!" says it is there.
  const bool replaced = !FinishedOutput(result) || replacing.Commit();
  ShowRunMessages(DescribeRun(request, result));
  if (!replaced)
    ShowBox(FromLocalText("Replacing \"" + output + "\" failed: " + std::strerror(replacing.systemError())),
            QMessageBox::Critical);
}

// The run's result in the dialog's words; the paths as the user named them.
void ConverterDialog::ShowRunMessages(const RunMessages& messages) {
  for (const std::string& text : messages.boxes)
    ShowBox(FromLocalText(text), QMessageBox::Warning);
  if (messages.chooseInputAgain)
    ChooseFile();
}

// Everything but Exit, the bar and the notice, which take no command anyway.
void ConverterDialog::EnableCommands(bool enable) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{m_controls.input, m_controls.file, m_controls.convert, m_controls.output})
    control->setEnabled(enable);
}

void ConverterDialog::ServeWindowSystem() {
  QCoreApplication::processEvents();
  m_sinceEventsServed.start();
}

void ConverterDialog::accept() {
  if (m_converting) {
    m_stopAsked = true;
    return;
  }
  TakeFieldPaths();
  QDialog::accept();
}

void ConverterDialog::reject() {
  if (m_converting)
    m_stopAsked = true;
  else
    QDialog::reject();
}

// Asked before each packet. The question waits for the packet boundary, so a
// "No" goes on exactly where the run was.
bool ConverterDialog::StopRequested() {
  if (m_sinceEventsServed.hasExpired(kEventIntervalMs))
    ServeWindowSystem();
  if (!m_stopAsked)
    return false;
  m_stopAsked = false;
  return ShowBox(QStringLiteral("Stop the conversion?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

// Moves the bar and paints it at once: a conversion runs inside a command
// handler, so a repaint left to the event loop could come late.
void ConverterDialog::SetProgress(int position) {
  m_controls.progress->setValue(position);
  m_controls.progress->repaint();
  if (m_converting)
    ServeWindowSystem();
}

} // namespace korvane::app
