/*
 * Keeps the full text in the label and elides it only when painting, to the width the label has
 * then.
 */
#include "mainwindow/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace pavek {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
  setTextFormat(Qt::PlainText);
  // Ignored lets a layout squeeze the label below its sizeHint, whatever the length of the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QString ElidedLabel::shownText() const {
  // A frame or margins wider than the label could make the width negative, so it is held at 0.
  return fontMetrics().elidedText(text(), mode_, std::max(0, contentsRect().width()));
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(0, fontMetrics().height());
}

QSize ElidedLabel::sizeHint() const {
  return QSize(fontMetrics().averageCharWidth() * 10, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect();
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace pavek
