/*
 * Moves text between edit fields and dialog members and binds progress handles, finding each
 * control by identifier in the exchange's dialog.
 */
#include "app/framework/data_exchange.h"

#include <QLineEdit>
#include <QProgressBar>

#include "app/framework/dialog.h"
#include "app/framework/progress_ctrl.h"

namespace korvane::app {

void DDX_Text(CDataExchange& exchange, int id, QString& value) {
  auto* field = qobject_cast<QLineEdit*>(exchange.m_pDlgWnd->GetDlgItem(id));
  // An unknown id or a control of another class leaves both value and field untouched.
  if (!field)
    return;
  if (exchange.m_bSaveAndValidate) {
    value = field->text();
  } else {
    field->setText(value);
    field->setCursorPosition(0); // a new text is shown from its start
  }
}

void DDX_Control(CDataExchange& exchange, int id, CProgressCtrl& control) {
  control.Attach(qobject_cast<QProgressBar*>(exchange.m_pDlgWnd->GetDlgItem(id)));
}

} // namespace korvane::app
