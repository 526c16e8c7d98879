/*
 * Turns the SelectionList's observer calls into Qt model notifications. The before and after calls
 * for a row become the begin and end calls Qt requires around a change, while beginLongOperation
 * and listReset open and close a model reset. Texts are fetched from the list on demand, so the
 * list must outlive the model, whose destructor still unregisters from it.
 */
#include "mainwindow/selection_list_model.h"

#include "mainwindow/display_text.h"

namespace pavek {

SelectionListModel::SelectionListModel(SelectionList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  list_.addObserver(this);
}

SelectionListModel::~SelectionListModel() {
  list_.removeObserver(this);
}

int SelectionListModel::rowCount(const QModelIndex& parent) const {
  // During a reset the list may be half changed, so no rows are shown until it ends.
  if (parent.isValid() || resetDepth_ > 0) return 0;
  return static_cast<int>(list_.size());
}

QVariant SelectionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || resetDepth_ > 0 || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= list_.size()) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return displayText(list_.item(static_cast<std::size_t>(index.row())).text);
}

void SelectionListModel::itemAboutToBeInserted(std::size_t row) {
  const int r = static_cast<int>(row);
  beginInsertRows(QModelIndex(), r, r);
}

void SelectionListModel::itemInserted(std::size_t /*row*/) {
  endInsertRows();
}

void SelectionListModel::itemAboutToBeRemoved(std::size_t row) {
  const int r = static_cast<int>(row);
  beginRemoveRows(QModelIndex(), r, r);
}

void SelectionListModel::itemRemoved(std::size_t /*row*/) {
  endRemoveRows();
}

void SelectionListModel::beginLongOperation(bool /*waitCursor*/) {
  // Operations may nest: two of them take the depth to 1, 2, then back to 1 and 0, and only the
  // first and last steps reach the view.
  if (resetDepth_++ == 0) beginResetModel();
}

void SelectionListModel::listReset() {
  if (resetDepth_ == 0) {
    // A reset without its beginning: read everything again all the same.
    beginResetModel();
    endResetModel();
  } else if (--resetDepth_ == 0) {
    endResetModel();
  } else {
    return;
  }
  emit selectionFlagsChanged();
}

}  // namespace pavek
