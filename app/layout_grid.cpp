/*
 * Turns grid rectangles into pixel rectangles for whatever font the dialog gets. GridScaleOf
 * measures the font once, and ToPixels applies that scale to the edges of a rectangle through one
 * shared rounding helper.
 */
#include "app/layout_grid.h"

#include <QFontMetrics>
#include <QString>

namespace korvane::app {
namespace {

// a * b / c rounded half away from zero, without overflow for window sizes.
int MulDivRounded(int a, int b, int c) {
  // The product is widened before multiplying, and half the divisor is added away from zero
  // because integer division truncates: 6 / 4 gives 2, -6 / 4 gives -2. c must be positive.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

int HorizontalPixels(int columns, GridScale scale) { return MulDivRounded(columns, scale.characterWidth, 4); }
int VerticalPixels(int rows, GridScale scale) { return MulDivRounded(rows, scale.lineHeight, 8); }

} // namespace

GridScale GridScaleOf(const QFontMetrics& metrics) {
  // Dividing by 26 instead of 52 keeps twice the average, so adding 1 and halving rounds it: 338
  // pixels give 13, then 7.
  const int alphabetWidth =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect ToPixels(const GridRect& rect, GridScale scale) {
  // Width and height come from the rounded edges, not from rounding the sizes. With a character
  // width of 6, x 1 and width 1 give edges 2 and 3, so 1 pixel, though one column alone rounds to
  // 2.
  const int left = HorizontalPixels(rect.x, scale);
  const int top = VerticalPixels(rect.y, scale);
  const int right = HorizontalPixels(rect.x + rect.width, scale);
  const int bottom = VerticalPixels(rect.y + rect.height, scale);
  return {left, top, right - left, bottom - top};
}

} // namespace korvane::app
