#pragma once

#include <string>
#include <vector>

#include "commands/browsing_controller.h"
#include "commands/restore_mode_controller.h"
#include "platform/ui_services.h"

namespace pavek {

// "Comparer" in restore mode: the open set's catalogue against the folder being browsed, where
// a restore would write (with or without the tree, as restore mode was entered).
class CompareController {
 public:
  CompareController(RestoreModeController& restoreMode, BrowsingController& browsing,
                    UiServices& ui)
      : restoreMode_(restoreMode), browsing_(browsing), ui_(ui) {}

  bool available() const { return restoreMode_.Restorer() != nullptr; }
  // One line per difference, in the words of `pavek-cli compare`; empty when nothing differs.
  // Outside restore mode the person is told, and nothing is compared.
  std::vector<std::string> Compare();
  // The folder the last Compare looked at, as the person knows it (c:\dir).
  const std::string& comparedFolder() const { return folder_; }

 private:
  RestoreModeController& restoreMode_;
  BrowsingController& browsing_;
  UiServices& ui_;
  std::string folder_;
};

}  // namespace pavek
