#pragma once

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
};

}  // namespace pavek::test
