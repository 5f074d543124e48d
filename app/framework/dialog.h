#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "app/framework/dialog_units.h"
#include "app/framework/standard_ids.h"

namespace korvane::app {

struct CDataExchange;

// A dialog laid out in the dialog units of its font, whose controls are known
// by their identifiers. Qt's own dialog keys apply: Enter presses the focused
// button or else the default button, Escape and the close box are Cancel.
class CDialog : public QDialog {
public:
  CDialog(const QFont& font, QWidget* parent);

  // Initialises the dialog (OnInitDialog), shows it and returns when it has
  // ended, with the value given to EndDialog: IDOK, IDCANCEL or another.
  int DoModal();
  void EndDialog(int result) { done(result); }

  // Copies the controls into the members (saveAndValidate) or the members
  // into the controls, through DoDataExchange.
  bool UpdateData(bool saveAndValidate = true);

  // The command of the button id, as its click gives it, even while the
  // button is hidden or disabled. False when id names no button.
  bool SendCommand(int id);

  QWidget* GetDlgItem(int id) const;
  // The identifier of a control of this dialog, IDC_STATIC for anything else.
  int GetDlgCtrlID(const QWidget* widget) const;
  DialogBaseUnits GetDialogBaseUnits() const { return m_baseUnits; }
  QRect MapDialogRect(const DialogRect& rect) const { return app::MapDialogRect(rect, m_baseUnits); }

  // Escape and the close box.
  void reject() override { OnCancel(); }

protected:
  // Makes control the control id, placed at rect. Controls added one after
  // the other are visited by Tab in that order.
  template <class Control>
  Control* AddControl(int id, const DialogRect& rect, Control* control) {
    control->setGeometry(MapDialogRect(rect));
    m_controls.emplace_back(id, control);
    return control;
  }

  // Before the dialog is first shown; the base fills the controls from the
  // members. Unless it places the focus, Qt gives it to the first tab stop.
  virtual bool OnInitDialog() { return UpdateData(false); }
  virtual void DoDataExchange(CDataExchange&) {}
  // Copies the controls into the members, then ends with IDOK.
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }

private:
  std::vector<std::pair<int, QWidget*>> m_controls; // in Tab order
  DialogBaseUnits m_baseUnits;
};

} // namespace korvane::app
