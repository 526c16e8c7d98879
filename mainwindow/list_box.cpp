/*
 * Keeps a sorted list of texts and tells the user's selection changes from the program's. Texts
 * enter through ListBoxItem, whose comparison decides their rows. The mouse and key handlers let
 * the base class act first and then emit selectionChangedByUser. The header sits in a margin above
 * the viewport and is placed again at each resize, while updateGeometries replaces the scroll
 * range the base class has just computed.
 */
#include "mainwindow/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "selection/selection_item.h"

namespace pavek {

namespace {

// Qt's own order is the locale's, which puts "_" before "[" and texts equal but for case in
// no fixed order; the model's rows and the list's rows must be the same.
class ListBoxItem : public QListWidgetItem {
 public:
  // The counter is shared by the items of every ListBox and goes up before use, so serials start
  // at 1 and follow the order of creation.
  explicit ListBoxItem(const QString& text) : QListWidgetItem(text), serial_(++lastSerial_) {}

  // Asks itemLess both ways; when neither text comes first, the older item does. With "Abc" as
  // serial 4 and "abc" as serial 9, the tie is settled by 4 < 9.
  bool operator<(const QListWidgetItem& other) const override {
    // The views below point into these arrays, which must therefore stay alive as named variables.
    const QByteArray mine = text().toUtf8();
    const QByteArray theirs = other.text().toUtf8();
    const std::string_view a(mine.constData(), static_cast<std::size_t>(mine.size()));
    const std::string_view b(theirs.constData(), static_cast<std::size_t>(theirs.size()));
    if (itemLess(a, b)) return true;
    if (itemLess(b, a)) return false;
    const auto* item = dynamic_cast<const ListBoxItem*>(&other);
    // An item of another class counts as serial 0, so on a tie it stays ahead of this one.
    return serial_ < (item != nullptr ? item->serial_ : 0);
  }

 private:
  static inline std::uint64_t lastSerial_ = 0;
  std::uint64_t serial_;
};

}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(true);
  setUniformItemSizes(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setTextElideMode(Qt::ElideMiddle);
}

// Replaces the base overload, which would create a plain item sorted by Qt's own order. The list
// takes ownership of the item.
void ListBox::addItem(const QString& text) {
  QListWidget::addItem(new ListBoxItem(text));
}

void ListBox::addItem(const QString& text, const QVariant& data) {
  auto* item = new ListBoxItem(text);
  item->setData(Qt::UserRole, data);
  item->setToolTip(text);  // a name cut in the middle shows whole there
  QListWidget::addItem(item);
}

void ListBox::addItems(const QStringList& texts) {
  for (const QString& text : texts) addItem(text);
}

void ListBox::insertItem(int row, const QString& text) {
  QListWidget::insertItem(row, new ListBoxItem(text));
}

void ListBox::setHorizontalExtent(int pixels) {
  // A negative width becomes 0, which hands the range back to the base class; the call below
  // applies the change at once.
  horizontalExtent_ = std::max(0, pixels);
  updateGeometries();
}

QStringList ListBox::texts() const {
  QStringList out;
  out.reserve(count());
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

void ListBox::setHeader(QWidget* header, int height) {
  header_ = header;
  headerHeight_ = height;
  header_->setParent(this);
  // The margin moves the viewport down, so the header covers no item and does not scroll with
  // them.
  setViewportMargins(0, height, 0, 0);
  placeHeader();
  // setParent() hides a widget, so it has to be shown again.
  header_->show();
}

void ListBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  placeHeader();
}

void ListBox::placeHeader() {
  if (header_ == nullptr) return;
  const int frame = frameWidth();
  // No layout manages the header. With a frame of 1 and a width of 200 it lies at (1, 1) and is
  // 198 wide.
  header_->setGeometry(frame, frame, width() - 2 * frame, headerHeight_);
  header_->raise();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  // Looked up before the base class handles the press, since slots run by it may change the rows.
  const bool onItem = indexAt(event->position().toPoint()).isValid();
  QListWidget::mousePressEvent(event);
  if (onItem && event->button() == Qt::LeftButton) emit selectionChangedByUser();
}

// Compares the current item and the selection before and after, so a key that changes neither,
// such as Down on the last row, emits nothing.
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
  // An extent of 640 in a viewport 500 wide gives the range 0 to 140; a viewport of 700 gives 0,
  // nothing to scroll.
  horizontalScrollBar()->setRange(0, std::max(0, horizontalExtent_ - visible));
  horizontalScrollBar()->setPageStep(visible);
}

}  // namespace pavek
