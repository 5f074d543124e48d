#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/modal_prompts.h"

namespace korvane::test {

// Stands in for the choosers and the message boxes: the choosers and the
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
    QString detail; // the line under the text
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };

  // A chooser's answer: one file, several chosen together, or a cancel.
  struct Choice {
    Choice(std::nullopt_t) {}
    Choice(const char* path) : confirmed(true), paths{QString(path)} {}
    Choice(const QString& path) : confirmed(true), paths{path} {}
    Choice(const std::optional<QString>& path) : confirmed(path.has_value()) {
      if (path)
        paths = QStringList{*path};
    }
    Choice(const QStringList& several) : confirmed(true), paths(several) {}
    bool confirmed = false;
    QStringList paths;
  };

  std::optional<QStringList> ChooseFilesToOpen(QWidget* owner, const QStringList& filters) override {
    choosers.push_back({owner, owner && owner->isVisible(), filters});
    events.push_back("chooser");
    if (choices.empty())
      return std::nullopt;
    const bool confirmed = choices.front().confirmed;
    QStringList paths = choices.front().paths;
    choices.pop_front();
    if (!confirmed)
      return std::nullopt;
    return paths;
  }

  std::optional<QString> ChooseFolder(QWidget* /*owner*/, const QString& current) override {
    events.push_back("folder chooser at " + current.toStdString());
    if (folders.empty())
      return std::nullopt;
    const bool confirmed = folders.front().has_value();
    QString folder = folders.front().value_or(QString());
    folders.pop_front();
    if (!confirmed)
      return std::nullopt;
    return folder;
  }

  QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& caption, const QString& text,
                                             const QString& detail, QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons) override {
    boxes.push_back({owner, caption, text, detail, icon, buttons});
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
  std::deque<Choice> choices;
  // The answers of the coming folder choosers; nothing means cancel.
  std::deque<std::optional<QString>> folders;
  // The answers to the coming Yes/No boxes, in order: true for Yes. Beyond
  // the script the answer is No, the boxes' default.
  std::deque<bool> answers;

  std::vector<Chooser> choosers;
  std::vector<Box> boxes;
  std::vector<std::string> events; // "chooser", "folder chooser at <folder>" and "box: <text>", in order
};

} // namespace korvane::test
