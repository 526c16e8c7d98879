#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/main_view.h"

namespace pavek::test {

// A MainView that keeps what the commands show and answers what a test sets.
class FakeMainView : public MainView {
 public:
  void showFiles(const std::vector<std::string>& entries) override { files = entries; }
  std::optional<std::string> selectedFile() const override { return fileSelected; }
  void showDrives(const std::vector<std::string>& entries) override;
  std::optional<std::string> selectedDrive() const override { return driveSelected; }
  void selectTargetDrive(std::string_view entry) override;
  std::string driveComboText() const override { return targetDrive; }
  void showTotal(std::string_view text) override { totals.emplace_back(text); }
  void showDiskEstimate(std::string_view text) override { diskEstimate = text; }
  void setMode(DialogMode m) override { mode = m; }
  std::vector<std::size_t> selectedRows() const override { return rowsSelected; }
  OptionStates options() const override { return optionStates; }
  void setBusy(bool on) override { busyChanges.push_back(on); }
  void endProgram() override { ++programEnds; }
  void showJobSummary(const JobSummary& summary) override { summaries.push_back(summary); }
  // Posted tasks wait until the test runs them.
  void post(std::function<void()> task) override;
  // Runs at most `most` of the tasks posted so far, oldest first; answers how many ran.
  std::size_t runPosted(std::size_t most = SIZE_MAX);
  // Waits until a task is posted (at most a few seconds); false when none came.
  bool waitForPosted();

  // What the commands showed.
  std::vector<std::string> files;
  std::vector<std::string> drives;
  std::string targetDrive;  // DriveCombo's text
  std::vector<std::string> totals;
  std::string diskEstimate;
  DialogMode mode = DialogMode::Selection;
  std::vector<bool> busyChanges;
  int programEnds = 0;

  // What the person did in the window.
  std::optional<std::string> fileSelected;
  std::optional<std::string> driveSelected;
  std::vector<std::size_t> rowsSelected;
  OptionStates optionStates;
  std::vector<JobSummary> summaries;

 private:
  struct Posted {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
  };
  // Shared, so that the view stays copyable.
  std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
};

}  // namespace pavek::test
