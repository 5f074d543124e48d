#pragma once

#include "app/modal_prompts.h"

namespace korvane::app {

// The platform's own open-file dialog and message box, through Qt.
class PlatformPrompts final : public ModalPrompts {
public:
  std::optional<QString> ChooseFileToOpen(QWidget* owner, const QStringList& filters) override;
  QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
};

} // namespace korvane::app
