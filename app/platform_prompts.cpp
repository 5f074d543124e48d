#include "app/platform_prompts.h"

#include <QFileDialog>

namespace korvane::app {

std::optional<QString> PlatformPrompts::ChooseFileToOpen(QWidget* owner, const QStringList& filters) {
  QFileDialog chooser(owner);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // Any name is taken, whether or not the file exists: a run that cannot
  // open it says so and offers the choice again.
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilters(filters);
  if (!filters.isEmpty())
    chooser.selectNameFilter(filters.front());
  if (chooser.exec() != QDialog::Accepted)
    return std::nullopt;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.front();
}

QMessageBox::StandardButton PlatformPrompts::ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                            QMessageBox::Icon icon,
                                                            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, owner);
  if (buttons.testFlag(QMessageBox::No)) {
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace korvane::app
