#pragma once

#include "commands/main_view.h"
#include "selection/selection_list.h"

namespace pavek {

// Keeps the frame's status bar telling how many disks of the target drive a backup of the
// selection list would take at most, as the list, the options and the target drive change.
class DiskEstimateController : public SelectionObserver {
 public:
  DiskEstimateController(SelectionList& selection, MainView& view);
  ~DiskEstimateController() override;
  DiskEstimateController(const DiskEstimateController&) = delete;
  DiskEstimateController& operator=(const DiskEstimateController&) = delete;

  // Counts again and shows the text (blank in restore mode, for an empty list, or a drive
  // whose disks are not known).
  void Update();

  void itemInserted(std::size_t) override { Update(); }
  void itemRemoved(std::size_t) override { Update(); }
  void listReset() override { Update(); }
  void totalShown(std::string_view) override { Update(); }

 private:
  SelectionList& selection_;
  MainView& view_;
};

}  // namespace pavek
