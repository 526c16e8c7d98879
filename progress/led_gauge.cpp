/*
 * Draws a progress bar from a range, a value and a segment style. The setters store their input
 * and ask for a repaint; the pixels are worked out afresh in paintEvent, which takes the bar's
 * length from filledWidth and the text from captionText. Both clamp the value as they read it, so
 * range and value may be set in either order.
 */
#include "progress/led_gauge.h"

#include <QPainter>
#include <algorithm>

namespace pavek {

LedGauge::LedGauge(QWidget* parent, int id, int margin)
    : QWidget(parent), margin_(std::max(0, margin)) {
  setObjectName(QStringLiteral("ctl%1").arg(id));
  // Qt does not clear the background under this attribute, so paintEvent must cover the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LedGauge::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum gives an empty range, for which filledWidth answers 0.
  maximum_ = std::max(minimum, maximum);
  update();
}

void LedGauge::setLed(int spacing, int thicknessPercent) {
  ledSpacing_ = std::max(0, spacing);
  ledThickness_ = std::clamp(thicknessPercent, 1, 100);
  update();
}

void LedGauge::setValue(int value) {
  // An unchanged value costs no repaint, which matters when progress is reported often.
  if (value == value_) return;
  value_ = value;
  update();
}

void LedGauge::setCaption(std::string_view caption) {
  caption_ = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  update();
}

QString LedGauge::captionText() const {
  if (caption_.isEmpty()) return {};
  // Only the range 0 to 100 is read as a percentage; others show value and maximum.
  if (minimum_ == 0 && maximum_ == 100) {
    return QStringLiteral("%1 %2 %").arg(caption_).arg(std::clamp(value_, 0, 100));
  }
  return QStringLiteral("%1 %2 / %3")
      .arg(caption_)
      .arg(std::clamp(value_, minimum_, maximum_))
      .arg(maximum_);
}

QRect LedGauge::barArea() const {
  // One pixel of recessed border, then the margin.
  return rect().adjusted(1 + margin_, 1 + margin_, -1 - margin_, -1 - margin_);
}

int LedGauge::filledWidth() const {
  const QRect area = barArea();
  if (area.width() <= 0 || maximum_ <= minimum_) return 0;
  // Widened before subtracting, since the span of two ints, and its product with the width, can
  // exceed an int.
  const long long span = static_cast<long long>(maximum_) - minimum_;
  const long long done = std::clamp<long long>(static_cast<long long>(value_) - minimum_, 0, span);
  // Range 0 to 100, value 45 and a 200 pixel area give 90 pixels.
  const int width = static_cast<int>(done * area.width() / span);
  if (ledSpacing_ <= 0) return width;
  // Rounds down to whole segments: 90 pixels at spacing 8 become 11 segments, 88 pixels.
  return width / ledSpacing_ * ledSpacing_;
}

void LedGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QRect all = rect();
  painter.fillRect(all, colours.color(QPalette::Button));
  // Recessed border: shadow above and left, highlight below and right.
  painter.fillRect(0, 0, all.width(), 1, colours.color(QPalette::Dark));
  painter.fillRect(0, 0, 1, all.height(), colours.color(QPalette::Dark));
  painter.fillRect(0, all.height() - 1, all.width(), 1, colours.color(QPalette::Light));
  painter.fillRect(all.width() - 1, 0, 1, all.height(), colours.color(QPalette::Light));

  const QRect area = barArea();
  const int filled = filledWidth();
  const QColor bar = colours.color(QPalette::Highlight);
  if (filled > 0 && area.height() > 0) {
    if (ledSpacing_ <= 0) {
      painter.fillRect(area.left(), area.top(), filled, area.height(), bar);
    } else {
      // The lit part of each step, rounded to the nearest pixel: spacing 8 at 75 percent lights 6
      // and leaves a gap of 2. At least one pixel stays lit.
      const int thick = std::max(1, (ledSpacing_ * ledThickness_ + 50) / 100);
      for (int x = 0; x + ledSpacing_ <= filled; x += ledSpacing_) {
        painter.fillRect(area.left() + x, area.top(), thick, area.height(), bar);
      }
    }
  }
  const QString caption = captionText();
  if (caption.isEmpty()) return;
  // On a plate of the face colour in the middle, so that it reads over segments and gaps.
  QFont small = font();
  small.setPixelSize(std::max(8, all.height() - 6));
  painter.setFont(small);
  const QFontMetrics metrics(small);
  const int plateWidth = metrics.horizontalAdvance(caption) + 8;
  const QRect plate((all.width() - plateWidth) / 2, area.top(), plateWidth, area.height());
  painter.fillRect(plate, colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::WindowText));
  painter.drawText(all, Qt::AlignCenter, caption);
}

}  // namespace pavek
