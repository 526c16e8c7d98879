#include "list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace pavek {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(true);
  setUniformItemSizes(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
}

void ListBox::setHorizontalExtent(int pixels) {
  horizontalExtent_ = std::max(0, pixels);
  updateGeometries();
}

QStringList ListBox::texts() const {
  QStringList out;
  out.reserve(count());
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  const bool onItem = indexAt(event->position().toPoint()).isValid();
  QListWidget::mousePressEvent(event);
  if (onItem && event->button() == Qt::LeftButton) emit selectionChangedByUser();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  const QModelIndex before = currentIndex();
  const QModelIndexList selectedBefore = selectedIndexes();
  QListWidget::keyPressEvent(event);
  if (currentIndex() != before || selectedIndexes() != selectedBefore) {
    emit selectionChangedByUser();
  }
}

void ListBox::updateGeometries() {
  QListWidget::updateGeometries();
  if (horizontalExtent_ <= 0) return;
  const int visible = viewport()->width();
  horizontalScrollBar()->setRange(0, std::max(0, horizontalExtent_ - visible));
  horizontalScrollBar()->setPageStep(visible);
}

}  // namespace pavek
