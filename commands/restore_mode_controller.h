#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/browsing_controller.h"
#include "commands/job_summary.h"
#include "commands/main_view.h"
#include "commands/selection_controller.h"
#include "engine/increment_record.h"
#include "engine/opened_set.h"
#include "engine/set_format.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// Restore mode: "Restore" (103) opens a set and shows its catalogue in the selection list, then
// restores entries of it into CurrentPath; "Efface tout" (110) and Backup leave it. It owns
// the opened set and what restore mode fixed when it was entered.
class RestoreModeController {
 public:
  RestoreModeController(SelectionList& selection, SelectionController& selectionCommands,
                        BrowsingController& browsing, MainView& view, UiServices& ui)
      : selection_(selection),
        selectionCommands_(selectionCommands),
        browsing_(browsing),
        view_(view),
        ui_(ui) {}
  ~RestoreModeController();
  RestoreModeController(const RestoreModeController&) = delete;
  RestoreModeController& operator=(const RestoreModeController&) = delete;

  void Restore();           // 103
  void ClearAll();          // 110: leaves restore mode if in it, then clears the list
  void LeaveRestoreMode();  // the restore-mode side of 110
  // The Backup button in restore mode: back to selection mode, silently.
  void LeaveRestoreModeForBackup();

  // The list says which mode the dialog is in: it counts nothing in restore mode.
  bool inRestoreMode() const { return !selection_.selectionMode(); }
  // Fixed when restore mode was entered: "R/S arbre" and the first four characters of
  // DriveCombo, whose third is the drive the set is read from.
  bool TreeRestore() const { return treeRestore_; }
  const std::string& RestoreDrive() const { return restoreDrive_; }
  // Whether the end of the last restore unmounted a medium this program had mounted.
  bool mediumOut() const { return mediumOut_; }
  // The opened set, present only in restore mode, and its catalogue in catalogue order; an item
  // of the list points into it by its data.
  const OpenedSet* Restorer() const { return restorer_.get(); }
  const std::vector<CatalogueEntry>& catalogue() const;
  // Whether a restore of an incremental set with the tree also removes from the destination
  // what the set says was deleted since its reference, as `pavek-cli restore
  // --apply-deletions` does.
  void setApplyDeletions(bool on) { applyDeletions_ = on; }
  bool applyDeletions() const { return applyDeletions_; }

 private:
  enum class Loading { Refused, Loaded };

  void enterRestoreMode();
  Loading LoadCatalogue();
  void restoreEntries();
  // The catalogue indices of the list's selected items, for items that stand for one.
  std::vector<std::size_t> selectedEntries() const;
  // Restores the entries and returns what the end-of-job box says of it.
  JobSummary extract(const std::vector<std::size_t>& indices, const std::string& destination);
  // The increment record of an incremental set, just restored into destination: which set it
  // follows and how many files were deleted since go to summary, and the file goes.
  std::optional<IncrementRecord> takeIncrementRecord(const std::string& destination,
                                                     JobSummary& summary);
  // Removes below destination what record says was deleted, when asked and with the tree.
  void applyRecord(const IncrementRecord& record, const std::string& destination,
                   JobSummary& summary) const;
  void setMode(DialogMode mode);
  void ReleaseRestoreData();
  // After a release that no end-of-job box follows: says once that the disk can come out.
  void tellMediumOut();

  SelectionList& selection_;
  SelectionController& selectionCommands_;
  BrowsingController& browsing_;
  MainView& view_;
  UiServices& ui_;
  bool treeRestore_ = false;
  bool applyDeletions_ = false;
  std::string restoreDrive_;
  bool mediumOut_ = false;  // the last release unmounted the medium this program had mounted
  std::unique_ptr<OpenedSet> restorer_;
};

}  // namespace pavek
