#pragma once

#include <QFont>
#include <QRect>

#include "app/framework/dialog_template.h"

class QFontMetrics;

namespace korvane::app {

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

// The template's font, or a sans-serif of near metrics where that face is
// not installed.
QFont DialogFont(const DialogFontTemplate& font);

} // namespace korvane::app
