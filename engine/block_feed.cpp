/*
 * Passes blocks between two threads by index: from free_ to given_, to full_ and back to free_,
 * under mutex_. given_ holds one index, so each space() needs its put() before the next. The
 * reader's end() lets queued blocks drain first, while the consumer's done() makes space() return
 * nullptr even with blocks free.
 */
#include "engine/block_feed.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace pavek {

BlockFeed::BlockFeed(std::size_t blocks, std::size_t blockSize) : blockSize_(blockSize) {
  for (std::size_t i = 0; i < std::max<std::size_t>(blocks, 1); ++i) {
    blocks_.emplace_back(new std::uint8_t[blockSize]);
    free_.push_back(i);
  }
}

std::uint8_t* BlockFeed::space(bool whenAsked, const std::function<void()>& pump) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (done_) return nullptr;
    if (!free_.empty() && (!whenAsked || (full_.empty() && asking_))) break;
    if (changed_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout && pump) {
      // Unlocked so that the consumer can go on taking blocks while pump runs.
      lock.unlock();
      pump();
      lock.lock();
    }
  }
  given_ = free_.back();
  free_.pop_back();
  return blocks_[given_].get();
}

void BlockFeed::put(std::size_t filled) {
  {
    std::lock_guard lock(mutex_);
    if (filled == 0) {
      // No wake is needed: only the reader waits for free blocks, and it is the caller.
      free_.push_back(given_);
      return;
    }
    full_.push_back({given_, std::min(filled, blockSize_)});
  }
  changed_.notify_all();
}

void BlockFeed::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

std::size_t BlockFeed::take(std::uint8_t* into, std::size_t capacity) {
  std::unique_lock lock(mutex_);
  while (full_.empty() && !ended_) {
    asking_ = true;
    changed_.notify_all();
    changed_.wait(lock);
  }
  asking_ = false;
  if (full_.empty()) {
    sawEnd_ = true;
    return 0;
  }
  const Full front = full_.front();
  // With a 100-byte block and a capacity of 60, two calls return 60 and 40, and only the second
  // frees the block.
  const std::size_t n = std::min(capacity, front.length - takenOf_);
  std::memcpy(into, blocks_[front.block].get() + takenOf_, n);
  takenOf_ += n;
  if (takenOf_ == front.length) {
    full_.pop_front();
    free_.push_back(front.block);
    takenOf_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  return n;
}

void BlockFeed::done() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

bool BlockFeed::sawEnd() {
  std::lock_guard lock(mutex_);
  return sawEnd_;
}

}  // namespace pavek
