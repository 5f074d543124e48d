// The arithmetic under the dialog's layout, icon painting, chooser filters
// and application name.

#include <QPoint>
#include <QRect>
#include <gtest/gtest.h>

#include "app/framework/dialog_units.h"
#include "app/framework/file_dialog.h"
#include "app/framework/win_app.h"
#include "app/icon_placement.h"

namespace korvane::app {
namespace {

struct MappingCase {
  DialogRect units;
  DialogBaseUnits base;
  QRect pixels;
};

TEST(MapDialogRect, MapsCornersRoundingToTheNearestPixel) {
  const MappingCase cases[] = {
      {{0, 0, 240, 86}, {6, 13}, {0, 0, 360, 140}},  // 1118 / 8 = 139.75 rounds up
      {{7, 65, 60, 14}, {6, 13}, {11, 106, 90, 22}}, // 42 / 4 = 10.5 rounds away from zero
      {{77, 8, 155, 12}, {7, 13}, {135, 13, 271, 20}},
      {{8, 45, 225, 15}, {7, 16}, {14, 90, 394, 30}},
      // The size is the distance between the mapped corners, not the mapped
      // size: one unit from 1 to 2 covers the pixels from 2 to 3.
      {{1, 1, 1, 1}, {6, 13}, {2, 2, 1, 1}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units.x << "," << c.units.y << "," << c.units.cx << "," << c.units.cy);
    EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels);
  }
}

TEST(CenteredIconOrigin, HalvesTheSpareRoomTruncatingTowardZero) {
  struct Case {
    QSize client;
    QPoint origin;
  };
  const QSize icon(32, 32);
  const Case cases[] = {
      {{36, 36}, {2, 2}},
      {{30, 36}, {0, 2}}, // (30 - 32 + 1) / 2 is 0, not -1
      {{37, 40}, {3, 4}}, // an odd spare pixel goes to the left
      {{29, 28}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
    EXPECT_EQ(CenteredIconOrigin(c.client, icon), c.origin);
  }
}

TEST(NameFiltersFromFilterString, GivesOneQtFilterPerDescriptionAndPatterns) {
  struct Case {
    const char* filterString;
    QStringList filters;
  };
  const Case cases[] = {
      {"PVA Files (*.pva)|*.pva|PAV Files (*.pav)|*.pav|All Files (*.*)|*.*||",
       {"PVA Files (*.pva)", "PAV Files (*.pav)", "All Files (*)"}},
      {"Recordings|*.pva;*.pav||", {"Recordings (*.pva *.pav)"}},
      {"Video (*.mpg)|*.mpg", {"Video (*.mpg)"}}, // no closing "||"
      {"||", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filterString);
    EXPECT_EQ(NameFiltersFromFilterString(c.filterString), c.filters);
  }
}

TEST(ApplicationNameFromProgramFile, DropsFolderAndExtension) {
  EXPECT_EQ(ApplicationNameFromProgramFile("/usr/bin/korvane"), "korvane");
  EXPECT_EQ(ApplicationNameFromProgramFile("C:/Programs/Korvane.EXE"), "Korvane");
  EXPECT_EQ(ApplicationNameFromProgramFile("/opt/korvane.1.0/korvane.bin"), "korvane");
}

} // namespace
} // namespace korvane::app
