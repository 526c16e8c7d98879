#pragma once

#include <QListWidget>

namespace pavek {

// A list box as the dialog's lists behave: it reports a selection change only when the user
// makes one (a click on an item, a key), never when the program changes the list, and it can
// be given a fixed horizontal scrolling extent. Texts added by the program keep the order of
// the selection model: byte order, letter case aside, a text equal but for case after those
// already there.
class ListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);

  using QListWidget::addItem;
  using QListWidget::insertItem;
  void addItem(const QString& text);
  // An item that carries data (Qt::UserRole) beside its text.
  void addItem(const QString& text, const QVariant& data);
  void addItems(const QStringList& texts);
  // The list is sorted: the row is not kept.
  void insertItem(int row, const QString& text);

  // The width in pixels the contents can be scrolled over; 0 follows the items.
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return horizontalExtent_; }
  // The texts of all items, in list order.
  QStringList texts() const;
  // A line across the top of the box, inside its frame and above the items (the list keeps
  // its place in the dialog); the box owns it.
  void setHeader(QWidget* header, int height);
  QWidget* header() const { return header_; }

 signals:
  void selectionChangedByUser();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeHeader();

  int horizontalExtent_ = 0;
  QWidget* header_ = nullptr;
  int headerHeight_ = 0;
};

}  // namespace pavek
