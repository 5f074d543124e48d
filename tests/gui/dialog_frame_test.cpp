// The main dialog as the user first sees it: frame, controls, icon.

#include <QLabel>
#include <QStyle>

#include "app/framework/dialog_units.h"
#include "dialog_fixture.h"

namespace korvane::test {
namespace {

using namespace app;

enum class Kind { Button, Field, ReadOnlyField, Bar };

struct ControlCase {
  int id;
  Kind kind;
  const char* text;
  DialogRect units;
  bool visible;
  bool enabled;
};

// clang-format off
const ControlCase kControls[] = {
  {IDOK,            Kind::Button,        "E&xit",        {7, 65, 60, 14},   true,  true},
  {IDC_INPUT_PATH,  Kind::Field,         "",             {77, 8, 155, 12},  true,  true},
  {IDC_FILE,        Kind::Button,        "&File:",       {8, 7, 60, 14},    true,  true},
  {IDC_CONVERT,     Kind::Button,        "&Convert to:", {7, 26, 60, 14},   true,  true},
  {IDC_PROGRESS,    Kind::Bar,           "",             {8, 45, 225, 15},  true,  true},
  {IDC_M2V,         Kind::Button,        "m2v",          {75, 65, 50, 14},  false, false},
  {IDC_OUTPUT_PATH, Kind::ReadOnlyField, "",             {77, 26, 155, 12}, true,  true},
};
// clang-format on

QString TextOf(QWidget* control) {
  if (auto* button = qobject_cast<QPushButton*>(control))
    return button->text();
  if (auto* field = qobject_cast<QLineEdit*>(control))
    return field->text();
  return {};
}

bool IsKind(QWidget* control, Kind kind) {
  switch (kind) {
  case Kind::Button: return qobject_cast<QPushButton*>(control) != nullptr;
  case Kind::Field:
  case Kind::ReadOnlyField: {
    auto* field = qobject_cast<QLineEdit*>(control);
    return field && field->isReadOnly() == (kind == Kind::ReadOnlyField);
  }
  case Kind::Bar: return qobject_cast<QProgressBar*>(control) != nullptr;
  }
  return false;
}

TEST_F(DialogTest, ShowsTheTemplatesControlsAfterACancelledStart) {
  RunDialog([&] {
    for (const ControlCase& c : kControls) {
      SCOPED_TRACE(c.id);
      QWidget* control = dialog.GetDlgItem(c.id);
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(IsKind(control, c.kind));
      EXPECT_EQ(TextOf(control), c.text);
      EXPECT_EQ(control->geometry(), MapDialogRect(c.units, dialog.GetDialogBaseUnits()));
      EXPECT_EQ(control->isVisible(), c.visible);
      EXPECT_EQ(control->isEnabled(), c.enabled);
    }
    EXPECT_EQ(Bar()->minimum(), 0);
    EXPECT_EQ(Bar()->maximum(), 100);
    EXPECT_EQ(Bar()->value(), 0);
  });
}

TEST_F(DialogTest, NoticeLineStandsRightAlignedAtTheBottomRight) {
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_FALSE(labels.front()->text().isEmpty());
  EXPECT_TRUE(labels.front()->alignment() & Qt::AlignRight);
  EXPECT_EQ(labels.front()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(labels.front()->geometry(), MapDialogRect({156, 70, 77, 9}, dialog.GetDialogBaseUnits()));
}

TEST_F(DialogTest, FrameIsFixedWithCaptionMinimiseBoxAndBothIconSizes) {
  RunDialog([&] {
    EXPECT_EQ(dialog.windowTitle(), "PVA to MPG Converter");
    const QSize size = MapDialogRect({0, 0, 240, 86}, dialog.GetDialogBaseUnits()).size();
    EXPECT_EQ(dialog.size(), size);
    EXPECT_EQ(dialog.minimumSize(), size);
    EXPECT_EQ(dialog.maximumSize(), size);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // a window of its own on the taskbar
    const QList<QSize> iconSizes = dialog.windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
  });
}

} // namespace
} // namespace korvane::test
