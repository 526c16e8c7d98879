#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/durability.h"

namespace pavek {

// Rounds of syncs (syncTogether) made while the caller goes on (a volume's syncs, while the next
// volume is written), one round at a time, on threads kept from round to round. The
// descriptors of a round's jobs stay open until wait() has returned.
class SyncRound {
 public:
  SyncRound() = default;
  ~SyncRound();  // waits for a round started and not waited for
  SyncRound(const SyncRound&) = delete;
  SyncRound& operator=(const SyncRound&) = delete;

  // Starts a round and returns at once (a round not waited for is waited for first); with no
  // thread to be had the syncs are made here, before it returns.
  void start(std::vector<SyncJob> jobs);
  // Waits until every sync of the round started last has returned: one answer per job, in
  // order. Later calls give the same answers.
  const std::vector<bool>& wait();

 private:
  void serve();
  void help(std::size_t slot);
  // Makes the tasks of a round at once: the first on the round's thread, each other on a
  // helper (made when first needed, kept for the next rounds).
  void runAll(const std::vector<std::function<void()>>& tasks);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SyncJob> jobs_;
  std::vector<bool> answers_;
  bool queued_ = false;  // a round waits for the round's thread
  bool done_ = true;     // the last round's answers are in
  bool stop_ = false;
  std::thread thread_;
  // The helpers: the task each is given (empty when idle), and how many are still at one.
  std::vector<std::thread> helpers_;
  std::vector<const std::function<void()>*> given_;
  std::size_t busy_ = 0;
};

}  // namespace pavek
