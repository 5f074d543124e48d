/*
 * Runs the main dialog as the whole of the program and answers the help command with a message
 * box. A command id enters through OnCommand, is looked up in the command map, and reaches OnHelp
 * from there.
 */
#include "app/pva_converter_app.h"

#include "app/framework/standard_ids.h"
#include "app/framework/text_conversion.h"
#include "app/pva_converter_dlg.h"
#include "app/res/version_info.h"

namespace korvane::app {
namespace {

QString HelpText() {
  return QStringLiteral(
             "Converts a PVA recording into an MPEG-2 program stream.\n\n"
             "File: (Alt+F) chooses the recording; the output goes next to it, under the "
             "recording's name with \".mpg\" appended.\n"
             "Convert to: (Alt+C) converts; the bar shows how far it got, and a message says when it is ready.\n"
             "Exit (Alt+X) ends the program.\n\n"
             "Version %1, %2")
      .arg(FromUtf8(DottedVersion(kFileVersion)), FromUtf8(VersionValue("LegalCopyright")));
}

} // namespace

CPvaConverterApp theApp;

const CommandMapEntry<CPvaConverterApp> CPvaConverterApp::s_commandMap[] = {
    {ID_HELP, &CPvaConverterApp::OnHelp},
};

bool CPvaConverterApp::InitInstance() {
  CPvaConverterDlg dialog;
  // The main window pointer refers to a local object, so it is valid only while DoModal runs and
  // is cleared before the dialog is destroyed.
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

bool CPvaConverterApp::OnCommand(int id) {
  // The base class sees an id only when this map has not handled it, so an entry here takes
  // precedence over the base's handling.
  return DispatchCommand<CPvaConverterApp>(*this, s_commandMap, id) || CWinApp::OnCommand(id);
}

void CPvaConverterApp::OnHelp() { AfxMessageBox(HelpText(), MessageIcon::Information); }

} // namespace korvane::app
