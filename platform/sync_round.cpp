#include "platform/sync_round.h"

#include <system_error>

namespace pavek {

SyncRound::~SyncRound() {
  if (thread_.joinable()) thread_.join();
}

void SyncRound::start(std::vector<SyncJob> jobs) {
  if (started_) wait();
  jobs_ = std::move(jobs);
  answers_.clear();
  started_ = true;
  try {
    thread_ = std::thread([this] { answers_ = syncTogether(jobs_); });
  } catch (const std::system_error&) {
    answers_ = syncTogether(jobs_);  // no thread to be had: made now
  }
}

const std::vector<bool>& SyncRound::wait() {
  if (thread_.joinable()) thread_.join();
  return answers_;
}

}  // namespace pavek
