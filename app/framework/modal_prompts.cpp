#include "app/framework/modal_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace korvane::app {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
  case MessageIcon::Warning: return QMessageBox::Warning;
  case MessageIcon::Error: return QMessageBox::Critical;
  case MessageIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

} // namespace

std::optional<QString> QtModalPrompts::ChooseFileToOpen(QWidget* owner, const QStringList& filters) {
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

void QtModalPrompts::ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, owner);
  box.exec();
}

} // namespace korvane::app
