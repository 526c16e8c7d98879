/*
 * Hands a batch of syncs to a background thread and collects the answers later. start() queues the
 * jobs, serve() passes them to syncTogether, and runAll() spreads the resulting tasks over helper
 * threads. One mutex guards the shared state, and one condition variable signals every change, so
 * each waiter checks its own condition again.
 */
#include "platform/sync_round.h"

#include <system_error>

namespace pavek {

SyncRound::~SyncRound() {
  // serve() looks at stop_ before the queue, so stopping first could drop a queued round.
  wait();
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // Joined before the helpers, because this thread is the one that adds to helpers_.
  if (thread_.joinable()) thread_.join();
  for (auto& h : helpers_) h.join();
}

void SyncRound::start(std::vector<SyncJob> jobs) {
  wait();
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
      // done_ is still true here, so wait() returns these answers at once.
      answers_ = syncTogether(jobs);  // no thread to be had: made now
      return;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    jobs_ = std::move(jobs);
    queued_ = true;
    done_ = false;
  }
  changed_.notify_all();
}

const std::vector<bool>& SyncRound::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  return answers_;
}

void SyncRound::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ || stop_; });
    if (stop_) return;
    queued_ = false;
    const std::vector<SyncJob> jobs = std::move(jobs_);
    // Released during the syncs because runAll() locks the same mutex.
    lock.unlock();
    std::vector<bool> answers = syncTogether(
        jobs, [this](const std::vector<std::function<void()>>& tasks) { runAll(tasks); });
    lock.lock();
    answers_ = std::move(answers);
    done_ = true;
    changed_.notify_all();
  }
}

void SyncRound::runAll(const std::vector<std::function<void()>>& tasks) {
  if (tasks.empty()) return;
  std::vector<std::size_t> inline_;
  {
    std::unique_lock lock(mutex_);
    for (std::size_t i = 1; i < tasks.size(); ++i) {
      const std::size_t slot = i - 1;
      if (slot == helpers_.size()) {
        // The slot must exist before its helper runs, since help() reads given_[slot]; it is taken
        // back if the thread cannot be made.
        given_.push_back(nullptr);
        try {
          helpers_.emplace_back([this, slot] { help(slot); });
        } catch (const std::system_error&) {
          given_.pop_back();
        }
      }
      if (slot < helpers_.size()) {
        given_[slot] = &tasks[i];
        ++busy_;
      } else {
        inline_.push_back(i);  // no thread to be had: made here, in turn
      }
    }
  }
  changed_.notify_all();
  tasks[0]();
  for (const std::size_t i : inline_) tasks[i]();
  std::unique_lock lock(mutex_);
  // Helpers hold pointers into tasks, so returning earlier would leave them dangling.
  changed_.wait(lock, [this] { return busy_ == 0; });
}

void SyncRound::help(std::size_t slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this, slot] { return given_[slot] != nullptr || stop_; });
    if (stop_) return;
    const std::function<void()>* task = given_[slot];
    lock.unlock();
    (*task)();
    lock.lock();
    given_[slot] = nullptr;
    --busy_;
    changed_.notify_all();
  }
}

}  // namespace pavek
