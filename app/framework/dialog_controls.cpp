#include "app/framework/dialog_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/framework/text_conversion.h"

namespace korvane::app {
namespace {

// A push button whose text stands at its right edge, next to the field it labels.
class RightAlignedPushButton final : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    // The style's button margin spans both sides; the text keeps its right half.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int mnemonic =
        style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter.drawItemText(contents.adjusted(0, 0, -margin / 2, 0), Qt::AlignRight | Qt::AlignVCenter | mnemonic,
                         option.palette, isEnabled(), text, QPalette::ButtonText);
  }
};

QWidget* CreateButton(const ControlTemplate& control, QWidget* parent) {
  const QString text = FromUtf8(control.text);
  QPushButton* button =
      HasStyle(control.style, BS_RIGHT) ? new RightAlignedPushButton(text, parent) : new QPushButton(text, parent);
  // Which button Enter presses is the dialog's decision, not Qt's guess.
  button->setAutoDefault(false);
  return button;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
  auto* edit = new QLineEdit(FromUtf8(control.text), parent);
  edit->setFrame(HasStyle(control.style, WS_BORDER));
  edit->setReadOnly(HasStyle(control.style, ES_READONLY));
  edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return edit;
}

QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(FromUtf8(control.text), parent);
  label->setAlignment((HasStyle(control.style, SS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QWidget* CreateProgress(const ControlTemplate&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false); // a plain continuous bar, no percentage
  return bar;
}

QWidget* CreateByClass(const ControlTemplate& control, QWidget* parent) {
  if (control.windowClass == WC_BUTTON)
    return CreateButton(control, parent);
  if (control.windowClass == WC_EDIT)
    return CreateEdit(control, parent);
  if (control.windowClass == WC_STATIC)
    return CreateStatic(control, parent);
  if (control.windowClass == PROGRESS_CLASS)
    return CreateProgress(control, parent);
  return nullptr;
}

// A tab stop takes the focus from the keyboard; a control without one takes
// it at most from a click, and a label or a bar never does.
void ApplyFocusPolicy(QWidget& widget, WindowStyle style) {
  if (HasStyle(style, WS_TABSTOP))
    widget.setFocusPolicy(Qt::StrongFocus);
  else if (widget.focusPolicy() & Qt::TabFocus)
    widget.setFocusPolicy(Qt::ClickFocus);
}

} // namespace

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
  QWidget* widget = CreateByClass(control, parent);
  if (!widget)
    return nullptr;
  ApplyFocusPolicy(*widget, control.style);
  widget->setEnabled(!HasStyle(control.style, WS_DISABLED));
  widget->setVisible(HasStyle(control.style, WS_VISIBLE));
  return widget;
}

} // namespace korvane::app
