#include "mainwindow/growing_layout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace pavek {

namespace {

int part(double share, int extra) {
  return static_cast<int>(std::lround(share * extra));
}

}  // namespace

void GrowingLayout::add(QWidget* widget, const QRect& base, Share share) {
  entries_.push_back({widget, base, share});
}

void GrowingLayout::setShare(QWidget* widget, Share share) {
  for (Entry& entry : entries_) {
    if (entry.widget == widget) entry.share = share;
  }
}

void GrowingLayout::apply(QSize extra) const {
  const int dx = std::max(0, extra.width());
  const int dy = std::max(0, extra.height());
  for (const Entry& entry : entries_) {
    // A control's right edge is where its left edge and width shares meet, so neighbours
    // whose shares meet there end and start on the same pixel as at the template's size.
    const int left = entry.base.left() + part(entry.share.moveX, dx);
    const int right =
        entry.base.left() + entry.base.width() + part(entry.share.moveX + entry.share.growX, dx);
    const int top = entry.base.top() + part(entry.share.moveY, dy);
    const int bottom =
        entry.base.top() + entry.base.height() + part(entry.share.moveY + entry.share.growY, dy);
    entry.widget->setGeometry(left, top, right - left, bottom - top);
  }
}

}  // namespace pavek
