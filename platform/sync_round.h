#pragma once

#include <thread>
#include <vector>

#include "platform/durability.h"

namespace pavek {

// A round of syncs (syncTogether) made on a thread of its own while the caller goes on: the
// syncs of a volume, while the next one is written. The descriptors of its jobs stay open
// until wait() has returned.
class SyncRound {
 public:
  SyncRound() = default;
  ~SyncRound();  // waits for a round started and not waited for
  SyncRound(const SyncRound&) = delete;
  SyncRound& operator=(const SyncRound&) = delete;

  // Starts the round and returns at once; with no thread to be had the syncs are made here,
  // before it returns.
  void start(std::vector<SyncJob> jobs);
  bool started() const { return started_; }
  // Waits until every sync of the round has returned: one answer per job, in order. Later
  // calls give the same answers.
  const std::vector<bool>& wait();

 private:
  std::vector<SyncJob> jobs_;
  std::vector<bool> answers_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace pavek
