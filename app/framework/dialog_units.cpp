/*
 * Derives base units from a font's metrics and scales dialog rectangles to pixels with them.
 */
#include "app/framework/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace korvane::app {
namespace {

// a * b / c rounded half away from zero, without overflow for dialog sizes.
int MulDivRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Half the divisor is added away from zero before the truncating division: 7 units at base 6
  // give (42 + 2) / 4 = 11, and -7 give -11.
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

int HorizontalPixels(int units, DialogBaseUnits base) { return MulDivRounded(units, base.x, 4); }
int VerticalPixels(int units, DialogBaseUnits base) { return MulDivRounded(units, base.y, 8); }

} // namespace

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
  const int alphabetWidth =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units) {
  const int left = HorizontalPixels(rect.x, units);
  const int top = VerticalPixels(rect.y, units);
  // Edges are mapped, not sizes: at base x 6, x 1 and cx 1 give edges 2 and 3, so width 1, where
  // cx mapped alone would give 2.
  const int right = HorizontalPixels(rect.x + rect.cx, units);
  const int bottom = VerticalPixels(rect.y + rect.cy, units);
  return {left, top, right - left, bottom - top};
}

} // namespace korvane::app
