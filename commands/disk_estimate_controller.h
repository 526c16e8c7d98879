#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/main_view.h"
#include "selection/selection_list.h"

namespace pavek {

// Keeps the frame's status bar telling how many disks of the target drive a backup of the
// selection list would take at most, as the list, the options and the target drive change.
// The files under directory items not yet expanded are counted on a worker thread, so the
// window never waits for a large tree: until the count is in, the bar says "au moins" over
// what is known. A count under way is dropped as soon as the list changes.
class DiskEstimateController : public SelectionObserver {
 public:
  DiskEstimateController(SelectionList& selection, MainView& view);
  // Stops the count under way and waits for its thread.
  ~DiskEstimateController() override;
  DiskEstimateController(const DiskEstimateController&) = delete;
  DiskEstimateController& operator=(const DiskEstimateController&) = delete;

  // Counts again and shows the text (blank in restore mode, for an empty list, or a drive
  // whose disks are not known).
  void Update();
  // Whether a count runs on the worker now.
  bool counting() const { return job_ != nullptr; }

  void itemInserted(std::size_t) override { Update(); }
  void itemRemoved(std::size_t) override { Update(); }
  void listReset() override { Update(); }
  void totalShown(std::string_view) override { Update(); }

  // What one item brings: its files, their bytes, and the bytes of their entry names with
  // the tree and without it.
  struct Count {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t pathBytes = 0;
    std::uint64_t nameBytes = 0;
  };

 private:
  struct Job;
  // An item to count: its text, the host path it names and whether it is a directory item,
  // all found on the window's thread (the drive table is not the worker's to read).
  struct Pending {
    std::string text;
    std::string host;
    bool directory = false;
    bool operator==(const Pending&) const = default;
  };
  void start(std::vector<Pending> pending);
  void finished(std::uint64_t generation, std::vector<std::pair<std::string, Count>> counts);
  void cancel();
  void reap(bool all);

  SelectionList& selection_;
  MainView& view_;
  std::unordered_map<std::string, Count> known_;
  std::shared_ptr<Job> job_;
  std::vector<std::pair<std::thread, std::shared_ptr<Job>>> workers_;
  std::uint64_t generation_ = 0;
  // Gone with the controller: a result posted after it is dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pavek
