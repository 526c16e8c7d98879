/*
 * Converts dialog-template units to pixels using two base sizes measured once from the font, so a
 * later font change needs a new object.
 */
#include "mainwindow/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace pavek {

namespace {

// Rounds to the nearest whole number, halves away from zero: 57 units at a baseX_ of 6 give 342 /
// 4 = 85.5, so 86, and -57 gives -86. The product is 64-bit so that it cannot overflow.
int mulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width the way the system measures it: the 52 letters, rounded half up.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width: 338 gives 13, then (13 + 1) / 2 = 7 for an average of
  // 6.5. The floor of 1 keeps larger controls from collapsing to nothing.
  baseX_ = std::max(1, (letters / 26 + 1) / 2);
  baseY_ = std::max(1, metrics.height());
}

QFont DialogUnits::dialogFont(int pointSize) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("sans-serif")});
  font.setPointSize(pointSize);
  return font;
}

int DialogUnits::x(int units) const {
  return mulDiv(units, baseX_, 4);
}

int DialogUnits::y(int units) const {
  return mulDiv(units, baseY_, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
  return QRect(x(left), y(top), x(width), y(height));
}

}  // namespace pavek
