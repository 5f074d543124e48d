/*
 * Runs a modal dialog whose controls are kept in one list of identifier and widget pairs. By
 * default DoModal fills the controls from the members before its event loop starts, and OnOK
 * copies them back before ending.
 */
#include "app/framework/dialog.h"

#include <QAbstractButton>
#include <QFontMetrics>

#include "app/framework/data_exchange.h"

namespace korvane::app {

CDialog::CDialog(const QFont& font, QWidget* parent) : QDialog(parent) {
  setFont(font);
  m_baseUnits = BaseUnitsOf(QFontMetrics(this->font()));
}

int CDialog::DoModal() {
  OnInitDialog();
  return exec();
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange{this, saveAndValidate};
  DoDataExchange(exchange);
  return true;
}

bool CDialog::SendCommand(int id) {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  if (!button)
    return false;
  // Emitting the signal directly bypasses click(), which does nothing on a disabled button.
  emit button->clicked();
  return true;
}

void CDialog::OnOK() {
  if (UpdateData(true))
    EndDialog(IDOK);
}

QWidget* CDialog::GetDlgItem(int id) const {
  // The first match wins, so among controls sharing IDC_STATIC only the earliest is found.
  for (const auto& [controlId, control] : m_controls)
    if (controlId == id)
      return control;
  return nullptr;
}

int CDialog::GetDlgCtrlID(const QWidget* widget) const {
  for (const auto& [controlId, control] : m_controls)
    if (control == widget)
      return controlId;
  return IDC_STATIC;
}

} // namespace korvane::app
