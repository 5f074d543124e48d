#pragma once

#include "app/modal_prompts.h"

namespace korvane::app {

// The platform's own open-file and folder dialogs and message box, through Qt.
class PlatformPrompts final : public ModalPrompts {
public:
  std::optional<QStringList> ChooseFilesToOpen(QWidget* owner, const QStringList& filters) override;
  std::optional<QString> ChooseFolder(QWidget* owner, const QString& current) override;
  QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                             const QString& detail, QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons) override;
};

} // namespace korvane::app
