#include "app/framework/dialog.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeyEvent>

#include "app/framework/data_exchange.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/standard_ids.h"
#include "app/framework/text_conversion.h"
#include "app/framework/win_app.h"

namespace korvane::app {

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent) : QDialog(parent) {
  setFont(DialogFont(dialogTemplate.font));
  m_baseUnits = BaseUnitsOf(QFontMetrics(font()));
  setWindowTitle(FromUtf8(dialogTemplate.caption));
  ApplyFrameStyle(dialogTemplate);
  CreateControls(dialogTemplate);
}

// A modal frame with caption, system menu and minimise box: fixed in size,
// never maximised. With WS_EX_APPWINDOW it is a top-level window of its own,
// which gives it its own taskbar entry.
void CDialog::ApplyFrameStyle(const DialogTemplate& dialogTemplate) {
  const WindowStyle style = dialogTemplate.style;
  Qt::WindowFlags flags = HasStyle(dialogTemplate.extendedStyle, WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if (HasStyle(style, WS_CAPTION))
    flags |= Qt::WindowTitleHint;
  if (HasStyle(style, WS_SYSMENU))
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (HasStyle(style, WS_MINIMIZEBOX))
    flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  setFixedSize(MapDialogRect(dialogTemplate.rect, m_baseUnits).size());
}

void CDialog::CreateControls(const DialogTemplate& dialogTemplate) {
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    QWidget* widget = CreateControl(control, this);
    if (!widget)
      continue;
    widget->setGeometry(MapDialogRect(control.rect, m_baseUnits));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const int id = control.id;
      connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
    }
    if (previous)
      setTabOrder(previous, widget);
    previous = widget;
    m_controls.emplace_back(control.id, widget);
  }
}

int CDialog::DoModal() {
  if (OnInitDialog())
    FocusFirstTabStop();
  return exec();
}

bool CDialog::OnInitDialog() { return UpdateData(false); }

void CDialog::FocusFirstTabStop() {
  for (const auto& [id, widget] : m_controls) {
    if (!widget->isHidden() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(*this, saveAndValidate);
  DoDataExchange(exchange);
  return true;
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::SendCommand(int id) { return OnCommand(id); }

bool CDialog::OnCommand(int id) {
  switch (id) {
  case IDOK: OnOK(); return true;
  case IDCANCEL: OnCancel(); return true;
  default: return AfxGetApp() && AfxGetApp()->OnCommand(id);
  }
}

void CDialog::OnOK() {
  if (UpdateData(true))
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

QWidget* CDialog::GetDlgItem(int id) const {
  for (const auto& [controlId, widget] : m_controls)
    if (controlId == id)
      return widget;
  return nullptr;
}

int CDialog::GetDlgCtrlID(const QWidget* control) const {
  for (const auto& [controlId, widget] : m_controls)
    if (widget == control)
      return controlId;
  return IDC_STATIC;
}

// Enter presses the button that has the focus; anywhere else it is the
// default command, which is IDOK since no button is the default button.
void CDialog::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled())
      button->click();
    else
      SendCommand(IDOK);
  } else if (plain && event->key() == Qt::Key_Escape) {
    SendCommand(IDCANCEL);
  } else if (plain && event->key() == Qt::Key_F1) {
    SendCommand(ID_HELP);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void CDialog::reject() { SendCommand(IDCANCEL); }

void CDialog::paintEvent(QPaintEvent*) { OnPaint(); }

} // namespace korvane::app
