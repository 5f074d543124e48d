#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/framework/modal_prompts.h"

namespace korvane::test {

// Stands in for the file chooser and the message boxes: the chooser answers
// from a script, the boxes are recorded and closed at once.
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
    app::MessageIcon icon;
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

  void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, app::MessageIcon icon) override {
    boxes.push_back({owner, caption, text, icon});
    events.push_back("box: " + text.toStdString());
  }

  // The answers of the coming choosers, in order; nothing means cancel, and
  // so does every chooser beyond the script.
  std::deque<std::optional<QString>> choices;

  std::vector<Chooser> choosers;
  std::vector<Box> boxes;
  std::vector<std::string> events; // "chooser" and "box: <text>", in the order they came
};

} // namespace korvane::test
