#include "app/converter_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "app/facts_reader.h"
#include "app/help_text.h"
#include "app/local_text.h"
#include "app/modal_prompts.h"
#include "app/recording_check.h"
#include "app/res/icon_resources.h"
#include "outputs/output_run.h"
#include "platform/file.h"
#include "platform/replacing_output.h"
#include "platform/usable_cores.h"
#include "runs/conversion_run.h"

namespace korvane::app {
namespace {

using Kind = outputs::OutputChoice::Kind;

// The longest a run goes without serving the window system; desktops call a
// window that leaves their ping unanswered for a few seconds hung.
constexpr qint64 kEventIntervalMs = 100;

// A typed path is read for its facts once the typing has paused, not at
// every key.
constexpr int kTypingPauseMs = 250;

const QString kTitle = QStringLiteral("PVA to MPG Converter");

// "All Files" is "*", not "*.*", so that names without a dot are listed too.
const QStringList kPvaFileFilters = {QStringLiteral("PVA Files (*.pva)"), QStringLiteral("PAV Files (*.pav)"),
                                     QStringLiteral("All Files (*)")};

// Where the choices are remembered.
const QString kFormatSetting = QStringLiteral("dialog/format");
const QString kFolderSetting = QStringLiteral("dialog/outputFolder");

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("korvane"), QStringLiteral("korvane"));
}

// The dialog's size on its grid, and where each control stands on it. The
// first rows hold the fields and buttons the dialog always had; the output
// folder and the recording's facts stand below them, the bar and Exit last.
constexpr GridRect kDialogSize = {0, 0, 300, 123};
constexpr GridRect kFilePlace = {8, 7, 60, 14};
constexpr GridRect kInputPlace = {77, 8, 215, 12};
constexpr GridRect kConvertPlace = {7, 26, 60, 14};
constexpr GridRect kOutputPlace = {77, 26, 123, 12};
constexpr GridRect kFormatPlace = {204, 25, 88, 14};
constexpr GridRect kFolderPlace = {7, 44, 60, 14};
constexpr GridRect kFolderPathPlace = {77, 45, 215, 12};
constexpr GridRect kFactsPlace = {8, 60, 230, 19};
constexpr GridRect kDetailsPlace = {242, 62, 50, 14};
constexpr GridRect kProgressPlace = {8, 82, 284, 15};
constexpr GridRect kExitPlace = {7, 102, 60, 14};
constexpr GridRect kM2vPlace = {75, 102, 50, 14};
constexpr GridRect kNoticePlace = {215, 107, 77, 9};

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

// Whether the outputs a run wrote may take the place of the files their names
// hold: it converted, or a damaged packet ended it after some of the input.
// A run that converted nothing of its input, or wrote nothing, replaces nothing.
bool FinishedOutput(const outputs::OutputRunResult& result) {
  if (result.dvd.Refused() || result.containerError || result.moduleFailure || result.nothingToWrite)
    return false;
  return result.run.outcome == RunOutcome::Converted ||
         (result.run.outcome == RunOutcome::FormatError && result.run.end.offset > 0);
}

QString LastNamePart(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

// A window of its own (with its own taskbar entry), with caption, close and
// minimise boxes, fixed in size.
ConverterDialog::ConverterDialog(ModalPrompts& prompts, QWidget* parent) : QDialog(parent), m_prompts(prompts) {
  setFont(DialogFont());
  m_gridScale = GridScaleOf(QFontMetrics(font()));
  setWindowTitle(kTitle);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setWindowIcon(ApplicationIcon()); // one icon, both images: 32 x 32 and 16 x 16
  setFixedSize(ToPixels(kDialogSize, m_gridScale).size());
  setAcceptDrops(true);
  m_factsReader = std::make_unique<FactsReader>(this, [this](const RecordingFacts& facts) {
    m_controls.facts->setText(FromLocalText(facts.line));
    m_controls.facts->setToolTip(m_controls.facts->text());
    m_factsDetails = FromLocalText(facts.details);
    m_controls.details->setEnabled(!m_factsDetails.isEmpty() && !m_converting);
  });
  CreateControls();
  LoadSettings();
  connect(new QShortcut(Qt::Key_F1, this), &QShortcut::activated, this, [this] {
    if (!m_converting)
      ShowHelp();
  });
}

ConverterDialog::~ConverterDialog() = default;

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
  place(c.format = new QComboBox(this), kFormatPlace);
  place(c.folder = LabelButton(QStringLiteral("F&older:"), this), kFolderPlace);
  place(c.folderPath = new QLineEdit(this), kFolderPathPlace);
  place(c.facts = new QLabel(this), kFactsPlace);
  place(c.details = new QPushButton(QStringLiteral("&Details"), this), kDetailsPlace);

  c.exit->setDefault(true);
  c.progress->setRange(0, 100);
  c.progress->setValue(0);
  c.progress->setTextVisible(false); // a plain continuous bar, no percentage
  c.m2v->setEnabled(false);
  c.m2v->hide();
  c.output->setReadOnly(true);
  c.notice->setAlignment(Qt::AlignRight | Qt::AlignTop);
  for (const DialogFormat& format : DialogFormats()) {
    c.format->addItem(FromUtf8(format.label));
    c.format->setItemData(c.format->count() - 1, FromUtf8(format.description), Qt::ToolTipRole);
  }
  // The closed box is narrower than the longest name; the list shows them whole.
  c.format->view()->setMinimumWidth(c.format->view()->sizeHintForColumn(0) + 8);
  c.folderPath->setPlaceholderText(QStringLiteral("beside the recording"));
  c.facts->setTextFormat(Qt::PlainText);
  c.facts->setWordWrap(true); // two lines: the damage found may be long
  c.details->setEnabled(false);

  connect(c.exit, &QPushButton::clicked, this, &ConverterDialog::accept);
  connect(c.file, &QPushButton::clicked, this, &ConverterDialog::ChooseFile);
  connect(c.convert, &QPushButton::clicked, this, &ConverterDialog::ConvertToChosenFormat);
  connect(c.m2v, &QPushButton::clicked, this, &ConverterDialog::ConvertToElementaryStream);
  connect(c.folder, &QPushButton::clicked, this, &ConverterDialog::ChooseFolder);
  connect(c.details, &QPushButton::clicked, this, &ConverterDialog::ShowDetails);
  connect(c.input, &QLineEdit::textChanged, this, [this] { ShowOutputName(); });
  // A path typed over the batch's first stands for itself alone.
  auto* typingPause = new QTimer(this);
  typingPause->setSingleShot(true);
  typingPause->setInterval(kTypingPauseMs);
  connect(typingPause, &QTimer::timeout, this, &ConverterDialog::ReadFacts);
  connect(c.input, &QLineEdit::textEdited, this, [this, typingPause] {
    m_batch.clear();
    typingPause->start();
  });
  connect(c.format, &QComboBox::currentIndexChanged, this, [this](int index) {
    ShowOutputName();
    if (index >= 0)
      Settings().setValue(kFormatSetting, FromUtf8(DialogFormats()[static_cast<std::size_t>(index)].key));
  });
  connect(c.folderPath, &QLineEdit::textChanged, this, [this](const QString& folder) {
    ShowOutputName();
    Settings().setValue(kFolderSetting, folder);
  });
}

void ConverterDialog::LoadSettings() {
  const QSettings settings = Settings();
  const QString key = settings.value(kFormatSetting).toString();
  m_controls.format->setCurrentIndex(static_cast<int>(FormatIndexOfKey(key.toStdString())));
  m_controls.folderPath->setText(settings.value(kFolderSetting).toString());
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

const DialogFormat& ConverterDialog::ChosenFormat() const {
  const int index = m_controls.format->currentIndex();
  return DialogFormats()[index < 0 ? 0 : static_cast<std::size_t>(index)];
}

std::string ConverterDialog::OutputFolder() const { return ToLocalPath(m_controls.folderPath->text().trimmed()); }

// The output field follows the input field, the kind and the folder: the
// whole input name with the kind's extension appended, a second file's
// extension after a "+", and nothing while there is no input name.
void ConverterDialog::ShowOutputName() {
  const QString input = m_controls.input->text();
  QString shown;
  if (!input.isEmpty()) {
    const std::vector<std::string> paths = DialogOutputPaths(ChosenFormat().choice, ToLocalPath(input), OutputFolder());
    shown = FromLocalText(paths.front());
    if (paths.size() > 1) {
      const std::string& second = paths[1];
      const std::string base = paths.front().substr(0, paths.front().rfind('.'));
      shown += QStringLiteral(" + ") + FromLocalText(second.starts_with(base) ? second.substr(base.size()) : second);
    }
  }
  m_controls.output->setText(shown);
  m_controls.output->setCursorPosition(0);
}

void ConverterDialog::TakeFieldPaths() {
  m_inputPath = m_controls.input->text();
  m_outputPath = m_controls.output->text();
}

// Cancelling changes nothing, neither the paths nor the fields.
void ConverterDialog::ChooseFile() {
  if (const std::optional<QStringList> chosen = m_prompts.ChooseFilesToOpen(this, kPvaFileFilters))
    TakeChosenFiles(*chosen);
}

void ConverterDialog::TakeChosenFiles(const QStringList& paths) {
  if (paths.isEmpty())
    return;
  TakeChosenFile(paths.front());
  if (paths.size() > 1) {
    m_batch = paths;
    m_factsReader->Forget();
    m_factsDetails.clear();
    m_controls.details->setEnabled(false);
    m_controls.facts->setText(QStringLiteral("%1 recordings, converted one after another").arg(paths.size()));
  }
}

// The output goes next to the input (or into the output folder), under its
// whole name with the kind's extension appended.
void ConverterDialog::TakeChosenFile(const QString& path) {
  m_batch.clear();
  m_inputPath = path;
  m_controls.input->setText(path); // sets the output name
  m_outputPath = m_controls.output->text();
  ShowPaths();
  ReadFacts();
}

// The facts line says "reading..." until the reader's facts arrive.
void ConverterDialog::ReadFacts() {
  m_factsDetails.clear();
  m_controls.details->setEnabled(false);
  const QString input = m_controls.input->text();
  if (input.isEmpty()) {
    m_factsReader->Forget();
    m_controls.facts->clear();
    return;
  }
  m_controls.facts->setText(QStringLiteral("reading..."));
  m_factsReader->Read(ToLocalPath(input));
}

void ConverterDialog::ChooseFolder() {
  if (const std::optional<QString> folder = m_prompts.ChooseFolder(this, m_controls.folderPath->text()))
    m_controls.folderPath->setText(*folder);
}

void ConverterDialog::ShowDetails() {
  if (!m_factsDetails.isEmpty())
    ShowBox(m_factsDetails, QMessageBox::Information);
}

// A modal box owned by the dialog, captioned with the application's name.
QMessageBox::StandardButton ConverterDialog::ShowBox(const QString& text, QMessageBox::Icon icon,
                                                     QMessageBox::StandardButtons buttons, const QString& detail) {
  return m_prompts.ShowMessageBox(this, QCoreApplication::applicationName(), text, detail, icon, buttons);
}

void ConverterDialog::ShowHelp() { ShowBox(HelpText(), QMessageBox::Information); }

void ConverterDialog::ConvertToChosenFormat() { Converting(ChosenFormat().choice); }

void ConverterDialog::ConvertToElementaryStream() {
  outputs::OutputChoice choice;
  choice.kind = Kind::ElementaryStream;
  Converting(choice);
}

void ConverterDialog::Converting(const outputs::OutputChoice& choice) {
  if (m_converting)
    return;
  TakeFieldPaths(); // the paths the fields show, typed or chosen
  m_converting = true;
  m_stopAsked = false;
  const QPointer<QWidget> focus = focusWidget();
  EnableCommands(false);
  m_sinceEventsServed.start();
  if (m_batch.size() > 1) {
    ConvertBatch(m_batch, choice);
  } else {
    const std::string input = ToLocalPath(m_inputPath);
    const FileResult result = ConvertFile(input, choice);
    const std::string folder = choice.kind == Kind::ElementaryStream ? std::string() : OutputFolder();
    ShowFileResult(result, {input, DialogOutputPaths(choice, input, folder), choice});
  }
  EnableCommands(true);
  if (focus)
    focus->setFocus();
  m_converting = false;
}

// The hidden m2v command writes beside the input, as it always did.
ConverterDialog::FileResult ConverterDialog::ConvertFile(const std::string& input,
                                                         const outputs::OutputChoice& choice) {
  const std::string folder = choice.kind == Kind::ElementaryStream ? std::string() : OutputFolder();
  const DialogRun run{input, DialogOutputPaths(choice, input, folder), choice};
  m_findings.emplace();
  FileResult result;
  try {
    result = ConvertInto(run);
  } catch (const FileError& error) {
    result = {};
    result.error = FromLocalText(DescribeFileError(error));
  } catch (const std::bad_alloc&) {
    result = {};
    result.messages.boxes.push_back({"Memory Error!", {}});
  }
  m_findings.reset();
  return result;
}

// A file already at an output stays byte for byte until the run has finished
// the new one: a stop, a failure or a refused input leaves it as it was.
ConverterDialog::FileResult ConverterDialog::ConvertInto(const DialogRun& run) {
  FileResult fileResult;
  const RunKind packetKind =
      run.choice.kind == Kind::ElementaryStream ? RunKind::ElementaryStream : RunKind::ProgramStream;
  switch (CheckRecording(run.input)) {
  case RecordingCheck::Unopened: {
    // The run fails on the input before it touches any output, and the
    // result says so (the conversions but the hidden m2v offer the choice
    // again).
    outputs::OutputRunResult result;
    result.run = RunConversion(*this, RunRequest{{run.input}, {}, packetKind, {m_blockAllocator}});
    fileResult.messages = DescribeOutputRun(run, result);
    return fileResult;
  }
  case RecordingCheck::NotPva:
    fileResult.messages.boxes.push_back({"Not a PVA file:\n\"" + run.input + "\"", {}});
    return fileResult;
  case RecordingCheck::Recording:
  case RecordingCheck::Stream: break;
  }

  // Abandon their temporary files on every way out.
  ReplacingOutput replacing(run.outputs.front());
  std::optional<ReplacingOutput> second;
  if (!replacing.Begin()) {
    fileResult.messages.boxes.push_back(DescribeOutputNotCreated(run, run.outputs.front(), replacing.systemError()));
    return fileResult;
  }
  if (outputs::WritesTwoFiles(run.choice.kind)) {
    second.emplace(run.outputs[1]);
    if (!second->Begin()) {
      fileResult.messages.boxes.push_back(DescribeOutputNotCreated(run, run.outputs[1], second->systemError()));
      return fileResult;
    }
  }
  outputs::OutputRunRequest request;
  request.input.path = run.input;
  request.writePath = replacing.writePath();
  request.secondWritePath = second ? second->writePath() : std::string();
  request.outputPath = run.outputs.front();
  request.choice = run.choice;
  request.allocator = m_blockAllocator;
  outputs::OutputRunResult result;
  try {
    result = outputs::RunOutput(*this, request);
  } catch (const FileError& error) {
    // The user knows the output by its own name, not the temporary one's.
    if (error.path() == replacing.writePath())
      throw FileError(error.operation(), run.outputs.front(), error.systemError());
    if (second && error.path() == second->writePath())
      throw FileError(error.operation(), run.outputs[1], error.systemError());
    throw;
  }
  fileResult.stopped = result.run.outcome == RunOutcome::Stopped;
  fileResult.stoppedAtDamage = run.choice.kind == Kind::ProgramStream && !run.choice.repair &&
                               result.run.outcome == RunOutcome::FormatError && result.run.end.offset > 0;
  const std::optional<std::int64_t> mendedDuration = MendedDuration(result.run);
  fileResult.readyDetail = ReadyDetail(mendedDuration ? mendedDuration : m_findings->Duration(), result.run.mends);
  fileResult.messages = DescribeOutputRun(run, result);
  if (!FinishedOutput(result))
    return fileResult;
  // The outputs take their names before "Ready!" says they are there.
  for (ReplacingOutput* output : {&replacing, second ? &*second : nullptr}) {
    if (output && !output->Commit()) {
      fileResult.error =
          FromLocalText("Replacing \"" + output->path() + "\" failed: " + std::strerror(output->systemError()));
      break;
    }
  }
  return fileResult;
}

// A single conversion's result in the dialog's words; the paths as the user
// named them. "Ready!" is good news, in the dialog's own name; a program
// stream that a damaged packet ended may go on with the rest, mended.
void ConverterDialog::ShowFileResult(const FileResult& result, const DialogRun& run) {
  for (const RunBox& box : result.messages.boxes) {
    const QString text = FromLocalText(box.text);
    if (box.text == kReadyText && !result.error)
      m_prompts.ShowMessageBox(this, windowTitle(), text, FromLocalText(result.readyDetail), QMessageBox::Information,
                               QMessageBox::Ok);
    else if (box.text != kReadyText)
      ShowBox(text, QMessageBox::Warning, QMessageBox::Ok, FromLocalText(box.detail));
  }
  if (result.error)
    ShowBox(*result.error, QMessageBox::Critical);
  if (result.messages.chooseInputAgain)
    ChooseFile();
  if (result.stoppedAtDamage && !result.error &&
      ShowBox(QStringLiteral("The conversion stopped at a damaged packet. Convert the whole recording, "
                             "stepping over the damage and mending it?"),
              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
              QStringLiteral("\"%1\" is replaced.").arg(FromLocalText(run.outputs.front()))) == QMessageBox::Yes) {
    outputs::OutputChoice mended = run.choice;
    mended.repair = true;
    ShowFileResult(ConvertFile(run.input, mended), {run.input, run.outputs, mended});
  }
}

// One after another, each into its own outputs; the title counts them. A
// stop ends the one converting (its output removed) and skips the rest; one
// box then lists what became of each.
void ConverterDialog::ConvertBatch(const QStringList& inputs, const outputs::OutputChoice& choice) {
  QStringList lines;
  bool stopped = false;
  for (qsizetype at = 0; at < inputs.size(); ++at) {
    const QString& input = inputs[at];
    if (stopped) {
      lines << QStringLiteral("%1: skipped").arg(LastNamePart(input));
      continue;
    }
    setWindowTitle(QStringLiteral("%1 - %2 of %3").arg(kTitle).arg(at + 1).arg(inputs.size()));
    m_controls.input->setText(input);
    m_controls.progress->setValue(0);
    const FileResult result = ConvertFile(ToLocalPath(input), choice);
    stopped = result.stopped;
    lines << BatchLine(input, result);
  }
  setWindowTitle(kTitle);
  m_controls.input->setText(inputs.front());
  m_inputPath = inputs.front();
  m_outputPath = m_controls.output->text();
  ShowBox(lines.join(QLatin1Char('\n')), stopped ? QMessageBox::Warning : QMessageBox::Information);
}

// "rec.pva: Ready! 4.010 s", "rec.pva: Not a PVA file", each on one line.
QString ConverterDialog::BatchLine(const QString& input, const FileResult& result) const {
  QStringList parts;
  if (result.stopped)
    parts << QStringLiteral("stopped; its unfinished output was removed");
  for (const RunBox& box : result.messages.boxes) {
    QString text = FromLocalText(box.text).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char(':'));
    if (box.text == kReadyText && !result.readyDetail.empty())
      text += QStringLiteral(" ") + FromLocalText(result.readyDetail);
    else if (!box.detail.empty())
      text += QStringLiteral(" (") + FromLocalText(box.detail) + QStringLiteral(")");
    parts << text;
  }
  if (result.error)
    parts << *result.error;
  return LastNamePart(input) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

// Everything but Exit, the bar and the notice, which take no command anyway.
void ConverterDialog::EnableCommands(bool enable) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{m_controls.input, m_controls.file, m_controls.convert, m_controls.output,
                                       m_controls.format, m_controls.folder, m_controls.folderPath})
    control->setEnabled(enable);
  m_controls.details->setEnabled(enable && !m_factsDetails.isEmpty());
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

// Recordings dropped on the window are taken as chosen, unless a run goes on.
void ConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_converting && event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void ConverterDialog::dropEvent(QDropEvent* event) {
  if (m_converting)
    return;
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile())
      paths << url.toLocalFile();
  if (paths.isEmpty())
    return;
  event->acceptProposedAction();
  TakeChosenFiles(paths);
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

void ConverterDialog::PacketRead(const std::uint8_t* packet, std::size_t length, std::uint64_t offset) {
  if (m_findings)
    m_findings->Packet(packet, length, offset);
}

void ConverterDialog::InputEnded(const InputEnd& end) {
  if (m_findings)
    m_findings->InputEnded(end);
}

unsigned ConverterDialog::CoresForRun() const { return UsableCores(); }

// Moves the bar and paints it at once: a conversion runs inside a command
// handler, so a repaint left to the event loop could come late.
void ConverterDialog::SetProgress(int position) {
  m_controls.progress->setValue(position);
  m_controls.progress->repaint();
  if (m_converting)
    ServeWindowSystem();
}

} // namespace korvane::app
