#include "selection_controller.h"

namespace pavek {

SelectionController::SelectionController(SelectionList& selection, MainView& view, UiServices& ui)
    : selection_(selection), view_(view), ui_(ui) {
  selection_.addObserver(this);
}

SelectionController::~SelectionController() {
  selection_.removeObserver(this);
}

void SelectionController::takeViewSelection() {
  selection_.selectAll(false);
  for (const std::size_t row : view_.selectedRows()) {
    if (row < selection_.size()) selection_.setSelected(row, true);
  }
}

void SelectionController::totalShown(std::string_view text) {
  view_.showTotal(text);
}

void SelectionController::beginLongOperation(bool waitCursor) {
  if (waitCursor) ui_.setWaitCursor(true);
}

void SelectionController::endLongOperation(bool waitCursor) {
  if (waitCursor) ui_.setWaitCursor(false);
}

// The buttons of the selection list are wired to SelectionList's operations next; until then
// they change nothing.
void SelectionController::RemoveSelected() {}
void SelectionController::ClearSelection() {}
void SelectionController::ExpandAll() {}
void SelectionController::ExpandSelected() {}
void SelectionController::ComputeTotal() {}

}  // namespace pavek
