#include "mainwindow/selection_list_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>

namespace pavek {

namespace {

// Every line is as wide as the scrolling extent (or the box, when wider), so a long path is
// drawn whole and scrolled into view; one longer still is cut in the middle, keeping its
// file name, and shows whole in its tooltip.
class ExtentDelegate : public QStyledItemDelegate {
 public:
  explicit ExtentDelegate(const SelectionListBox* box) : QStyledItemDelegate(nullptr), box_(box) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (box_->horizontalExtent() > 0) {
      size.setWidth(std::max(box_->horizontalExtent(), box_->viewport()->width()));
    }
    return size;
  }

 private:
  const SelectionListBox* box_;
};

}  // namespace

SelectionListBox::SelectionListBox(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);  // a list of 100,000 lines scrolls without measuring each
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setTextElideMode(Qt::ElideMiddle);
  auto* delegate = new ExtentDelegate(this);
  delegate->setParent(this);
  setItemDelegate(delegate);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
}

namespace {

QStringList localPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

void SelectionListBox::dragEnterEvent(QDragEnterEvent* event) {
  if (localPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void SelectionListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (localPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void SelectionListBox::dropEvent(QDropEvent* event) {
  const QStringList paths = localPaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  // Nothing is moved: the files stay where they are and the list names them.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit pathsDropped(paths);
}

void SelectionListBox::setHorizontalExtent(int pixels) {
  horizontalExtent_ = std::max(0, pixels);
  scheduleDelayedItemsLayout();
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

void SelectionListBox::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  scheduleDelayedItemsLayout();
}

void SelectionListBox::updateGeometries() {
  QListView::updateGeometries();
  if (horizontalExtent_ <= 0) return;
  const int visible = viewport()->width();
  horizontalScrollBar()->setRange(0, std::max(0, horizontalExtent_ - visible));
  horizontalScrollBar()->setPageStep(visible);
  // The view would step by a whole line's width, which is the whole extent: an arrow moves a
  // few characters instead.
  horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 3));
}

}  // namespace pavek
