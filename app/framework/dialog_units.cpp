#include "app/framework/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include "app/framework/text_conversion.h"

namespace korvane::app {
namespace {

// a * b / c rounded half away from zero, without overflow for dialog sizes.
int MulDivRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

int HorizontalPixels(int units, DialogBaseUnits base) { return MulDivRounded(units, base.x, 4); }
int VerticalPixels(int units, DialogBaseUnits base) { return MulDivRounded(units, base.y, 8); }

// The outline successor of the bitmap dialog face, with its metrics. Where
// neither is installed the system's sans-serif stands in; the layout follows
// whichever font it gets, since dialog units scale with the font.
QString StandInFace(std::string_view face) {
  return face == "MS Sans Serif" ? QStringLiteral("Microsoft Sans Serif") : QString();
}

} // namespace

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
  const int alphabetWidth =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, DialogBaseUnits units) {
  const int left = HorizontalPixels(rect.x, units);
  const int top = VerticalPixels(rect.y, units);
  const int right = HorizontalPixels(rect.x + rect.cx, units);
  const int bottom = VerticalPixels(rect.y + rect.cy, units);
  return {left, top, right - left, bottom - top};
}

QFont DialogFont(const DialogFontTemplate& font) {
  QFont result;
  QStringList faces = {FromUtf8(font.face)};
  if (const QString standIn = StandInFace(font.face); !standIn.isEmpty())
    faces << standIn;
  result.setFamilies(faces);
  result.setStyleHint(QFont::SansSerif);
  result.setPointSize(font.pointSize);
  result.setWeight(QFont::Normal);
  result.setItalic(false);
  return result;
}

} // namespace korvane::app
