#pragma once

#include <QRect>

class QFontMetrics;

namespace korvane::app {

// A rectangle in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its character height down.
struct DialogRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

// Pixels per four horizontal and per eight vertical dialog units: the
// dialog font's average character width and its character height.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// The average width is that of the 52 Latin letters, rounded to the nearest
// pixel; the height is the font's line height.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// Dialog units to pixels. The two corners are mapped, rounding to the
// nearest pixel, so that controls sharing an edge in units share it in pixels.
QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units);

} // namespace korvane::app
