#pragma once

#include <QListView>
#include <QStringList>

namespace pavek {

// The list box `Selected` (108): a view of the selection list's item model, with extended
// selection and a fixed horizontal scrolling extent. It holds no items of its own.
class SelectionListBox : public QListView {
  Q_OBJECT

 public:
  explicit SelectionListBox(QWidget* parent = nullptr);

  // The width in pixels the contents can be scrolled over; 0 follows the items.
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return horizontalExtent_; }
  int count() const;
  // The texts of all rows, in list order, as the view shows them.
  QStringList texts() const;

 signals:
  // Local files and folders dropped from a file manager, as host paths.
  void pathsDropped(const QStringList& hostPaths);

 protected:
  void updateGeometries() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Lines as wide as the box follow its width.
  void resizeEvent(QResizeEvent* event) override;

 private:
  int horizontalExtent_ = 0;
};

}  // namespace pavek
