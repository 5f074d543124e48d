#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

#include "app/pva_converter_app.h"
#include "app/pva_converter_dlg.h"
#include "app/res/resource.h"
#include "scripted_prompts.h"
#include "support/pva_builder.h"

namespace korvane::test {

// One main dialog with scripted choosers and recorded message boxes, as the
// application's main window.
class DialogTest : public ::testing::Test {
public:
  DialogTest();
  ~DialogTest() override;

  // Runs the dialog as the program does: DoModal initialises it, which opens
  // the chooser, then shows it. whileShown acts on the shown, active dialog;
  // a dialog it leaves open ends with kLeftOpen.
  int RunDialog(const std::function<void()>& whileShown = {});

  QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dialog.GetDlgItem(id)); }
  QLineEdit* Field(int id) const { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
  QProgressBar* Bar() const { return qobject_cast<QProgressBar*>(dialog.GetDlgItem(app::IDC_PROGRESS)); }
  // Alt+key, and waits until the button it presses has been clicked: an
  // access key presses its button briefly before the click arrives.
  void PressAccessKey(Qt::Key key, int buttonId);
  // The identifier of the control that has the keyboard focus.
  int FocusedId() const;

  static constexpr int kLeftOpen = -100;

  ScriptedPrompts prompts;
  app::CPvaConverterDlg dialog;
};

// What korvane-cli writes to output for the same input: the dialog's runs
// must write the very same bytes.
Bytes CommandLineOutput(const std::string& input, const std::string& output, bool elementaryStream);

} // namespace korvane::test
