/*
 * Paints a picture centred in the widget, with pictureRect() working out the place that
 * paintEvent() fills.
 */
#include "mainwindow/logo_label.h"

#include <QPainter>

namespace pavek {

LogoLabel::LogoLabel(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
  setFocusPolicy(Qt::NoFocus);
}

QRect LogoLabel::pictureRect() const {
  if (picture_.isNull()) return {};
  QSize size = picture_.size();
  // Shrinks but does not enlarge: 200 x 100 in a 100 x 100 widget becomes 100 x 50 at (0, 25).
  if (size.width() > width() || size.height() > height()) {
    size.scale(this->size(), Qt::KeepAspectRatio);
  }
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void LogoLabel::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(pictureRect(), picture_);
}

}  // namespace pavek
