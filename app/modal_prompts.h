#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::app {

// The modal windows the dialog opens and waits on: the open-file chooser, the
// folder chooser and the message box. The program uses the platform's; tests
// put in their own so that nothing waits on a person.
class ModalPrompts {
public:
  virtual ~ModalPrompts() = default;

  // The full paths of the chosen files (one or several, chosen together), or
  // nothing when the user cancelled. filters are name filters such as
  // "PVA Files (*.pva)"; the first is selected.
  virtual std::optional<QStringList> ChooseFilesToOpen(QWidget* owner, const QStringList& filters) = 0;

  // The folder chosen, starting from current; nothing when the user cancelled.
  virtual std::optional<QString> ChooseFolder(QWidget* owner, const QString& current) = 0;

  // Returns the button that closed the box once the user has closed it.
  // buttons are Ok alone, or Yes and No, with No the default and Escape's.
  // detail, when given, stands on a line of its own under text.
  virtual QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                     const QString& detail, QMessageBox::Icon icon,
                                                     QMessageBox::StandardButtons buttons) = 0;
};

} // namespace korvane::app
