#include "app/platform_prompts.h"

#include <QFileDialog>

namespace korvane::app {

std::optional<QStringList> PlatformPrompts::ChooseFilesToOpen(QWidget* owner, const QStringList& filters) {
  QFileDialog chooser(owner);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // Several files may be chosen together; they are converted one after
  // another. A name typed into File: need not exist: the run that cannot open
  // it says so and offers the choice again.
  chooser.setFileMode(QFileDialog::ExistingFiles);
  chooser.setNameFilters(filters);
  if (!filters.isEmpty())
    chooser.selectNameFilter(filters.front());
  if (chooser.exec() != QDialog::Accepted)
    return std::nullopt;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen;
}

std::optional<QString> PlatformPrompts::ChooseFolder(QWidget* owner, const QString& current) {
  const QString folder = QFileDialog::getExistingDirectory(owner, QString(), current);
  if (folder.isEmpty())
    return std::nullopt;
  return folder;
}

QMessageBox::StandardButton PlatformPrompts::ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                            const QString& detail, QMessageBox::Icon icon,
                                                            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, owner);
  box.setInformativeText(detail);
  if (buttons.testFlag(QMessageBox::No)) {
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace korvane::app
