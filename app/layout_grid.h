#pragma once

#include <QRect>

class QFontMetrics;

namespace korvane::app {

// The dialog keeps the geometry it was drawn with, on a grid that scales with
// its font: a column is a quarter of the font's average character width, a
// row an eighth of its line height. So the controls keep their proportions to
// the text in them whichever font the system gives.
struct GridRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Pixels per four columns and per eight rows: the font's average character
// width and its line height.
struct GridScale {
  int characterWidth = 0;
  int lineHeight = 0;
};

// The average width is that of the 52 Latin letters, rounded to the nearest
// pixel; the height is the font's line height.
GridScale GridScaleOf(const QFontMetrics& metrics);

// Grid to pixels. The two corners are mapped, rounding to the nearest pixel,
// so that controls sharing an edge on the grid share it in pixels.
QRect ToPixels(const GridRect& rect, GridScale scale);

} // namespace korvane::app
