#pragma once

#include "commands/main_view.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// The selection list's commands: "Efface sélect." (109), "Etendre tout" (113), "Etendre
// select." (112), "C" (125) and clearing the list. It shows the list's total in SizeBox and
// the wait cursor during the list's long operations.
class SelectionController : private SelectionObserver {
 public:
  SelectionController(SelectionList& selection, MainView& view, UiServices& ui);
  ~SelectionController() override;
  SelectionController(const SelectionController&) = delete;
  SelectionController& operator=(const SelectionController&) = delete;

  void RemoveSelected();  // 109
  void ClearSelection();  // part of 110, and of entering and leaving restore mode
  void ExpandAll();       // 113
  void ExpandSelected();  // 112
  void ComputeTotal();    // 125

  // Copies the rows selected in the list box into the list's selection flags, which the list's
  // operations on "the selected items" read.
  void takeViewSelection();

 private:
  void totalShown(std::string_view text) override;
  void beginLongOperation(bool waitCursor) override;
  void endLongOperation(bool waitCursor) override;

  SelectionList& selection_;
  MainView& view_;
  UiServices& ui_;
};

}  // namespace pavek
