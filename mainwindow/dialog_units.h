#pragma once

#include <QFont>
#include <QRect>

namespace pavek {

// Dialog-template units over a font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its line height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  // "MS Sans Serif" at the given size, or the nearest sans-serif face the system has.
  static QFont dialogFont(int pointSize);

  int x(int units) const;
  int y(int units) const;
  QRect rect(int x, int y, int width, int height) const;

 private:
  int baseX_;
  int baseY_;
};

}  // namespace pavek
