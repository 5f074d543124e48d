#include "app/pva_converter_dlg.h"

#include <QPainter>
#include <QStyle>

#include "app/framework/data_exchange.h"
#include "app/framework/file_dialog.h"
#include "app/framework/text_conversion.h"
#include "app/framework/win_app.h"
#include "app/icon_placement.h"
#include "app/res/main_dialog.h"
#include "app/res/resource.h"
#include "platform/file.h"
#include "runs/elementary_stream_run.h"
#include "runs/program_stream_run.h"

namespace korvane::app {
namespace {

constexpr std::string_view kPvaFileFilter = "PVA Files (*.pva)|*.pva|PAV Files (*.pav)|*.pav|All Files (*.*)|*.*||";

// A failed read, write or close leaves the run at once; the user sees the
// file layer's sentence in an error box and the dialog is idle again.
template <class Run>
void ReportingFileErrors(Run run) {
  try {
    run();
  } catch (const FileError& error) {
    AfxMessageBox(FromLocalText(DescribeFileError(error)), MessageIcon::Error);
  }
}

} // namespace

const CommandMapEntry<CPvaConverterDlg> CPvaConverterDlg::s_commandMap[] = {
    {IDC_FILE, &CPvaConverterDlg::OnFile},
    {IDC_CONVERT, &CPvaConverterDlg::OnConvert},
    {IDC_M2V, &CPvaConverterDlg::OnM2v},
};

CPvaConverterDlg::CPvaConverterDlg(QWidget* parent)
    : CDialog(kMainDialog, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

void CPvaConverterDlg::DoDataExchange(CDataExchange& exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_PROGRESS, m_progress);
  DDX_Text(exchange, IDC_INPUT_PATH, m_inputPath);
  DDX_Text(exchange, IDC_OUTPUT_PATH, m_outputPath);
}

// The file choice opens before the dialog is first shown; the dialog appears
// when it closes, confirmed or not.
bool CPvaConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowIcon(m_hIcon); // one icon, both images: 32 x 32 and 16 x 16
  OnFile();
  return true;
}

bool CPvaConverterDlg::OnCommand(int id) {
  return DispatchCommand<CPvaConverterDlg>(*this, s_commandMap, id) || CDialog::OnCommand(id);
}

void CPvaConverterDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  QPainter painter(this);
  const int iconExtent = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  const QSize iconSize(iconExtent, iconExtent);
  m_hIcon.paint(&painter, QRect(CenteredIconOrigin(rect().size(), iconSize), iconSize));
}

// Cancelling changes nothing, neither the members nor the fields.
void CPvaConverterDlg::OnFile() {
  CFileDialog chooser(kPvaFileFilter, this);
  if (chooser.DoModal() != IDOK)
    return;
  m_inputPath = chooser.GetPathName();
  m_outputPath = m_inputPath + QStringLiteral(".mpg");
  UpdateData(false);
}

void CPvaConverterDlg::OnConvert() {
  const std::string input = ToLocalPath(m_inputPath);
  const std::string output = ToLocalPath(m_outputPath);
  ReportingFileErrors([&] { RunProgramStream(*this, input, output); });
}

void CPvaConverterDlg::OnM2v() {
  const std::string input = ToLocalPath(m_inputPath);
  ReportingFileErrors([&] { RunElementaryStream(*this, input); });
}

void CPvaConverterDlg::SetProgress(int position) { m_progress.SetPos(position); }

void CPvaConverterDlg::ShowMessage(std::string_view text) { AfxMessageBox(FromLocalText(text), MessageIcon::Warning); }

void CPvaConverterDlg::ChooseInputAgain() { OnFile(); }

} // namespace korvane::app
