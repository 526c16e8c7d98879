/*
 * Passes the user's commands on to the selection list and, registered as its observer, carries the
 * totals and waits the list reports back to the view and the cursor. Commands on the selected
 * items first copy the view's rows into the list's flags.
 */
#include "commands/selection_controller.h"

namespace pavek {

SelectionController::SelectionController(SelectionList& selection, MainView& view, UiServices& ui)
    : selection_(selection), view_(view), ui_(ui) {
  selection_.addObserver(this);
}

SelectionController::~SelectionController() {
  selection_.removeObserver(this);
}

void SelectionController::takeViewSelection() {
  // Flags left from an earlier call are cleared first, or rows since deselected in the view would
  // still be acted on.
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

void SelectionController::RemoveSelected() {
  takeViewSelection();
  selection_.RemoveSelected();
}

void SelectionController::ClearSelection() {
  selection_.ClearSelection();
}

void SelectionController::ExpandAll() {
  selection_.ExpandAll();
}

void SelectionController::ExpandSelected() {
  takeViewSelection();
  selection_.ExpandSelected();
}

// Counting opens every file of the list and lists every unexpanded directory: the wait cursor
// shows while the size box counts up.
void SelectionController::ComputeTotal() {
  // A local guard, so the cursor is put back even when the count ends by an exception.
  struct WaitCursor {
    UiServices& ui;
    explicit WaitCursor(UiServices& u) : ui(u) { ui.setWaitCursor(true); }
    ~WaitCursor() { ui.setWaitCursor(false); }
  } waitCursor(ui_);
  selection_.ComputeTotal();
}

}  // namespace pavek
