#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/modal_prompts.h"

namespace korvane::test {

// Stands in for the file chooser and the message boxes: the chooser and the
// Yes/No boxes answer from a script, every box is recorded and closed at once.
class ScriptedPrompts final : public app::ModalPrompts {
public:
  struct Chooser {
    QWidget* owner;
    bool ownerVisible;
    QStringList filters;
  };
  struct Box {
    QWidget* owner;
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };

  std::optional<QString> ChooseFileToOpen(QWidget* owner, const QStringList& filters) override {
    choosers.push_back({owner, owner && owner->isVisible(), filters});
    events.push_back("chooser");
    if (choices.empty())
      return std::nullopt;
    const bool confirmed = choices.front().has_value();
    const QString path = confirmed ? *choices.front() : QString();
    choices.pop_front();
    if (!confirmed)
      return std::nullopt;
    return path;
  }

  QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
    boxes.push_back({owner, caption, text, icon, buttons});
    events.push_back("box: " + text.toStdString());
    if (!buttons.testFlag(QMessageBox::Yes))
      return QMessageBox::Ok;
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty())
      answers.pop_front();
    return yes ? QMessageBox::Yes : QMessageBox::No;
  }

  // The answers of the coming choosers, in order; nothing means cancel, and
  // so does every chooser beyond the script.
  std::deque<std::optional<QString>> choices;
  // The answers to the coming Yes/No boxes, in order: true for Yes. Beyond
  // the script the answer is No, the boxes' default.
  std::deque<bool> answers;

  std::vector<Chooser> choosers;
  std::vector<Box> boxes;
  std::vector<std::string> events; // "chooser" and "box: <text>", in the order they came
};

} // namespace korvane::test
