#pragma once

#include "commands/main_view.h"
#include "commands/selection_controller.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// "Sauve select." (120) and "Charge select." (119): the selection list to and from a *.SEL
// file, through the file dialogs of UiServices.
class SelectionFilesController {
 public:
  static constexpr const char* kFilter = "Selection|*.SEL";

  SelectionFilesController(SelectionList& selection, SelectionController& selectionCommands,
                           UiServices& ui)
      : selection_(selection), selectionCommands_(selectionCommands), ui_(ui) {}

  void SaveSelection();  // 120
  void LoadSelection();  // 119
  // Loads the selection file at dosPath into the emptied list, as "Charge select." does once
  // its dialog answered (a file dropped on the list).
  void LoadSelectionFrom(const std::string& dosPath);

 private:
  void error(const char* text, const char* caption = "Erreur");
  void load(const std::string& path);

  SelectionList& selection_;
  SelectionController& selectionCommands_;
  UiServices& ui_;
};

}  // namespace pavek
