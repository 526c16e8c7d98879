#pragma once

#include "main_view.h"
#include "selection_controller.h"
#include "selection_list.h"
#include "ui_services.h"

namespace pavek {

// "Sauve select." (120) and "Charge select." (119): the selection list to and from a *.SEL
// file.
class SelectionFilesController {
 public:
  SelectionFilesController(SelectionList& selection, SelectionController& selectionCommands,
                           UiServices& ui)
      : selection_(selection), selectionCommands_(selectionCommands), ui_(ui) {}

  void SaveSelection();  // 120
  void LoadSelection();  // 119

 private:
  [[maybe_unused]] SelectionList& selection_;
  [[maybe_unused]] SelectionController& selectionCommands_;
  [[maybe_unused]] UiServices& ui_;
};

}  // namespace pavek
