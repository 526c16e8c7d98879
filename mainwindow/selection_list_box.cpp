#include "selection_list_box.h"

#include <QScrollBar>
#include <algorithm>

namespace pavek {

SelectionListBox::SelectionListBox(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);  // a list of 100,000 lines scrolls without measuring each
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
}

void SelectionListBox::setHorizontalExtent(int pixels) {
  horizontalExtent_ = std::max(0, pixels);
  updateGeometries();
}

int SelectionListBox::count() const {
  return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

QStringList SelectionListBox::texts() const {
  QStringList out;
  if (model() == nullptr) return out;
  const int rows = count();
  out.reserve(rows);
  for (int row = 0; row < rows; ++row) out << model()->index(row, 0, rootIndex()).data().toString();
  return out;
}

void SelectionListBox::updateGeometries() {
  QListView::updateGeometries();
  if (horizontalExtent_ <= 0) return;
  const int visible = viewport()->width();
  horizontalScrollBar()->setRange(0, std::max(0, horizontalExtent_ - visible));
  horizontalScrollBar()->setPageStep(visible);
}

}  // namespace pavek
