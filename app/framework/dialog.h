#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "app/framework/dialog_template.h"
#include "app/framework/dialog_units.h"

namespace korvane::app {

class CDataExchange;

// A dialog built from a template: its controls are created in template order,
// which is the Tab order, and placed by the template's dialog units in the
// pixels of the template's font. A button's click arrives as its command;
// Enter is the command IDOK unless a button has the focus, Escape and the
// close box are IDCANCEL, F1 is ID_HELP.
class CDialog : public QDialog {
public:
  explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

  // Initialises the dialog (OnInitDialog), shows it and returns when it has
  // ended, with the value given to EndDialog: IDOK, IDCANCEL or another.
  int DoModal();
  // Ends the dialog; DoModal returns result.
  void EndDialog(int result) { done(result); }

  // Copies the controls into the members (saveAndValidate) or the members
  // into the controls, through DoDataExchange.
  bool UpdateData(bool saveAndValidate = true);

  // Delivers the command id as a click of the control with that identifier
  // would, whether or not that control is visible or enabled. False when
  // neither the dialog nor the application handles it.
  bool SendCommand(int id);

  QWidget* GetDlgItem(int id) const;
  // The identifier of a control of this dialog, IDC_STATIC for anything else.
  int GetDlgCtrlID(const QWidget* control) const;
  DialogBaseUnits GetDialogBaseUnits() const { return m_baseUnits; }

  // Escape and the close box.
  void reject() override;

protected:
  // Before the dialog is first shown. The base fills the controls from the
  // members. True puts the focus on the first tab stop.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange& exchange);
  // A command: the base handles IDOK and IDCANCEL and hands the rest to the application.
  virtual bool OnCommand(int id);
  // Copies the controls into the members, then ends with IDOK.
  virtual void OnOK();
  // Ends with IDCANCEL.
  virtual void OnCancel();
  // The paint request; the base leaves painting to the platform.
  virtual void OnPaint() {}

  bool IsIconic() const { return isMinimized(); }

  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void CreateControls(const DialogTemplate& dialogTemplate);
  void ApplyFrameStyle(const DialogTemplate& dialogTemplate);
  void FocusFirstTabStop();

  std::vector<std::pair<int, QWidget*>> m_controls; // template order
  DialogBaseUnits m_baseUnits;
};

} // namespace korvane::app
