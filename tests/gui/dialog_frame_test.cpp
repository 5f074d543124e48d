// The main dialog as the user first sees it: frame, controls, icon.

#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <iterator>
#include <vector>

#include "app/layout_grid.h"
#include "dialog_fixture.h"

namespace korvane::test {
namespace {

using namespace app;

// Field and ReadOnlyField are both a QLineEdit and differ only in isReadOnly().
enum class Kind { Button, Field, ReadOnlyField, Bar, DropDown, Line };

// What one control must look like just after the start. The place is in grid units, which ToPixels
// converts with the dialog's own scale, so the table holds whatever that scale is.
struct ControlCase {
  const char* name;
  Kind kind;
  const char* text;
  GridRect place;
  bool visible;
  bool enabled;
};

// In Tab order, as ConverterDialog::Controls lists them.
// clang-format off
const ControlCase kControls[] = {
  {"exit",      Kind::Button,        "E&xit",        {7, 102, 60, 14},  true,  true},
  {"input",     Kind::Field,         "",             {77, 8, 215, 12},  true,  true},
  {"file",      Kind::Button,        "&File:",       {8, 7, 60, 14},    true,  true},
  {"convert",   Kind::Button,        "&Convert to:", {7, 26, 60, 14},   true,  true},
  {"progress",  Kind::Bar,           "",             {8, 82, 284, 15},  true,  true},
  {"m2v",       Kind::Button,        "m2v",          {75, 102, 50, 14}, false, false},
  {"output",    Kind::ReadOnlyField, "",             {77, 26, 123, 12}, true,  true},
  {"format",    Kind::DropDown,      "Program stream (.mpg)", {204, 25, 88, 14}, true, true},
  {"folder",    Kind::Button,        "F&older:",     {7, 44, 60, 14},   true,  true},
  {"folderPath",Kind::Field,         "",             {77, 45, 215, 12}, true,  true},
  {"facts",     Kind::Line,          "",             {8, 60, 230, 19},  true,  true},
  {"details",   Kind::Button,        "&Details",     {242, 62, 50, 14}, true,  false},
};
// clang-format on

QString TextOf(QWidget* control) {
  if (auto* button = qobject_cast<QPushButton*>(control))
    return button->text();
  if (auto* field = qobject_cast<QLineEdit*>(control))
    return field->text();
  if (auto* dropDown = qobject_cast<QComboBox*>(control))
    return dropDown->currentText();
  if (auto* line = qobject_cast<QLabel*>(control))
    return line->text();
  // A progress bar ends up here, which is why its row in kControls has an empty text.
  return {};
}

// A qobject_cast gives null for a widget of another class, while a subclass of the expected one
// still passes.
bool IsKind(QWidget* control, Kind kind) {
  switch (kind) {
  case Kind::Button: return qobject_cast<QPushButton*>(control) != nullptr;
  case Kind::Field:
  case Kind::ReadOnlyField: {
    auto* field = qobject_cast<QLineEdit*>(control);
    return field && field->isReadOnly() == (kind == Kind::ReadOnlyField);
  }
  case Kind::Bar: return qobject_cast<QProgressBar*>(control) != nullptr;
  case Kind::DropDown: return qobject_cast<QComboBox*>(control) != nullptr;
  case Kind::Line: return qobject_cast<QLabel*>(control) != nullptr;
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return false;
}

// No choice is scripted, so the dialog appears with empty paths. The checks run inside RunDialog
// because isVisible() is false for every child of a hidden dialog.
TEST_F(DialogTest, ShowsItsControlsInPlaceAfterACancelledStart) {
  RunDialog([&] {
    // Must keep the order of kControls, as control i is checked against row i. A control added to
    // one list has to be added to the other at the same position.
    const std::vector<QWidget*> controls = {Ui().exit,     Ui().input,      Ui().file,   Ui().convert,
                                            Ui().progress, Ui().m2v,        Ui().output, Ui().format,
                                            Ui().folder,   Ui().folderPath, Ui().facts,  Ui().details};
    // Stops before the loop could read past the end of kControls.
    ASSERT_EQ(controls.size(), std::size(kControls));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ControlCase& c = kControls[i];
      SCOPED_TRACE(c.name);
      QWidget* control = controls[i];
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(IsKind(control, c.kind));
      EXPECT_EQ(TextOf(control), c.text);
      EXPECT_EQ(control->geometry(), ToPixels(c.place, dialog.gridScale()));
      EXPECT_EQ(control->isVisible(), c.visible);
      EXPECT_EQ(control->isEnabled(), c.enabled);
    }
    EXPECT_EQ(Ui().progress->minimum(), 0);
    EXPECT_EQ(Ui().progress->maximum(), 100);
    EXPECT_EQ(Ui().progress->value(), 0);
  });
}

// The dialog is not run here, so the notice must have its text, alignment and place as soon as the
// dialog is constructed.
TEST_F(DialogTest, NoticeLineStandsRightAlignedAtTheBottomRight) {
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  // An exact count, so another QLabel anywhere in the dialog fails the test until it is accounted
  // for.
  ASSERT_EQ(labels.size(), 2) << "the notice and the facts line";
  EXPECT_TRUE(labels.contains(Ui().notice));
  EXPECT_FALSE(Ui().notice->text().isEmpty());
  EXPECT_TRUE(Ui().notice->alignment() & Qt::AlignRight);
  for (QLabel* label : labels)
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  // The right edge is 215 + 77 = 292, the same as the progress bar's 8 + 284.
  EXPECT_EQ(Ui().notice->geometry(), ToPixels({215, 107, 77, 9}, dialog.gridScale()));
}

// Equal minimum, maximum and current sizes are what keep the user from resizing the frame.
TEST_F(DialogTest, FrameIsFixedWithCaptionMinimiseBoxAndBothIconSizes) {
  RunDialog([&] {
    EXPECT_EQ(dialog.windowTitle(), "PVA to MPG Converter");
    // Only the size of the converted rectangle is used: 300 by 123 grid units.
    const QSize size = ToPixels({0, 0, 300, 123}, dialog.gridScale()).size();
    EXPECT_EQ(dialog.size(), size);
    EXPECT_EQ(dialog.minimumSize(), size);
    EXPECT_EQ(dialog.maximumSize(), size);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The mask leaves just the type bits. Qt::Dialog contains the bit of Qt::Window, so a plain
    // flag test would pass for a dialog type as well.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // a window of its own on the taskbar
    const QList<QSize> iconSizes = dialog.windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
  });
}

} // namespace
} // namespace korvane::test
