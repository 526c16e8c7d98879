#pragma once

#include <QAbstractListModel>

#include "selection/selection_list.h"
#include "selection/selection_observer.h"

namespace pavek {

// The selection list as a Qt item model: the list box `Selected` shows the SelectionList's
// lines through it and keeps no copy of its own. Single changes arrive as row insertions and
// removals; a long operation is one model reset, so the view redraws once at its end.
class SelectionListModel : public QAbstractListModel, private SelectionObserver {
  Q_OBJECT

 public:
  explicit SelectionListModel(SelectionList& list, QObject* parent = nullptr);
  ~SelectionListModel() override;

  SelectionList& list() const { return list_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 signals:
  // A long operation ended and the rows were read again: the view takes the list's selection
  // flags back.
  void selectionFlagsChanged();

 private:
  void itemAboutToBeInserted(std::size_t row) override;
  void itemInserted(std::size_t row) override;
  void itemAboutToBeRemoved(std::size_t row) override;
  void itemRemoved(std::size_t row) override;
  void beginLongOperation(bool waitCursor) override;
  void listReset() override;

  SelectionList& list_;
  int resetDepth_ = 0;
};

}  // namespace pavek
