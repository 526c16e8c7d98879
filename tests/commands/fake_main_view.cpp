/*
 * Keeps what the commands show in plain fields and holds posted tasks in a queue until a test runs
 * them. The mutex guards that queue, so a worker thread may post while the test waits; tasks run
 * on the thread that calls runPosted.
 */
#include "fake_main_view.h"

#include <algorithm>
#include <chrono>

namespace pavek::test {

void FakeMainView::showDrives(const std::vector<std::string>& entries) {
  drives = entries;
  // A new list of drives drops both choices, so a test has to set them again afterwards.
  targetDrive.clear();
  driveSelected.reset();
}

void FakeMainView::selectTargetDrive(std::string_view entry) {
  const bool listed = std::find(drives.begin(), drives.end(), entry) != drives.end();
  targetDrive = listed ? std::string(entry) : std::string();
}

void FakeMainView::post(std::function<void()> task) {
  {
    std::lock_guard lock(posted_->mutex);
    posted_->tasks.push_back(std::move(task));
  }
  posted_->changed.notify_all();
}

std::size_t FakeMainView::runPosted(std::size_t most) {
  std::size_t ran = 0;
  while (ran < most) {
    std::function<void()> task;
    {
      std::lock_guard lock(posted_->mutex);
      if (posted_->tasks.empty()) break;
      task = std::move(posted_->tasks.front());
      posted_->tasks.pop_front();
    }
    // Runs with the mutex released, since a task that posts another would otherwise deadlock on
    // it. The new task joins the back of the queue and can still run in this call, within the
    // limit.
    task();
    ++ran;
  }
  return ran;
}

bool FakeMainView::waitForPosted() {
  std::unique_lock lock(posted_->mutex);
  return posted_->changed.wait_for(lock, std::chrono::seconds(20),
                                   [&] { return !posted_->tasks.empty(); });
}

}  // namespace pavek::test
