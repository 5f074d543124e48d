// The arithmetic under the dialog's layout, and the application's name.

#include <QRect>
#include <gtest/gtest.h>

#include "app/converter_program.h"
#include "app/layout_grid.h"

namespace korvane::app {
namespace {

struct MappingCase {
  GridRect place;
  GridScale scale;
  QRect pixels;
};

TEST(ToPixels, MapsCornersRoundingToTheNearestPixel) {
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
    SCOPED_TRACE(testing::Message() << c.place.x << "," << c.place.y << "," << c.place.width << "," << c.place.height);
    EXPECT_EQ(ToPixels(c.place, c.scale), c.pixels);
  }
}

TEST(ApplicationNameFromProgramFile, DropsFolderAndExtension) {
  EXPECT_EQ(ApplicationNameFromProgramFile("/usr/bin/korvane"), "korvane");
  EXPECT_EQ(ApplicationNameFromProgramFile("C:/Programs/Korvane.EXE"), "Korvane");
  EXPECT_EQ(ApplicationNameFromProgramFile("/opt/korvane.1.0/korvane.bin"), "korvane");
}

} // namespace
} // namespace korvane::app
