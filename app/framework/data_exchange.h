#pragma once

#include <QString>

namespace korvane::app {

class CDialog;
class CProgressCtrl;

// One exchange between a dialog's controls and its members. Saving copies
// the controls into the members; otherwise the members go into the controls.
struct CDataExchange {
  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;
};

// The text of the edit field with identifier id, in the direction of the exchange.
void DDX_Text(CDataExchange& exchange, int id, QString& value);
// Attaches control to the progress bar with identifier id.
void DDX_Control(CDataExchange& exchange, int id, CProgressCtrl& control);

} // namespace korvane::app
