#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace korvane::app {

enum class MessageIcon { Warning, Error, Information };

// The modal windows a dialog opens and waits on: the open-file chooser and
// the message box with its one OK button. The application holds one of these;
// tests put in their own so that nothing waits on a person.
class ModalPrompts {
public:
  virtual ~ModalPrompts() = default;

  // The full path of the chosen file, or nothing when the user cancelled.
  // filters are name filters such as "PVA Files (*.pva)"; the first is selected.
  virtual std::optional<QString> ChooseFileToOpen(QWidget* owner, const QStringList& filters) = 0;

  // Returns when the user has closed the box.
  virtual void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) = 0;
};

// The platform's own open-file dialog and message box, through Qt.
class QtModalPrompts final : public ModalPrompts {
public:
  std::optional<QString> ChooseFileToOpen(QWidget* owner, const QStringList& filters) override;
  void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) override;
};

} // namespace korvane::app
