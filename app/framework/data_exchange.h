#pragma once

#include <QString>

namespace korvane::app {

class CDialog;
class CProgressCtrl;

// One exchange between a dialog's controls and its members. Saving copies
// the controls into the members; otherwise the members go into the controls.
class CDataExchange {
public:
  CDataExchange(CDialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_saveAndValidate(saveAndValidate) {}

  CDialog& dialog() const { return m_dialog; }
  bool saveAndValidate() const { return m_saveAndValidate; }

private:
  CDialog& m_dialog;
  bool m_saveAndValidate;
};

// The text of the edit field with identifier id, in the direction of the exchange.
void DDX_Text(CDataExchange& exchange, int id, QString& value);
// Attaches control to the progress bar with identifier id, once.
void DDX_Control(CDataExchange& exchange, int id, CProgressCtrl& control);

} // namespace korvane::app
