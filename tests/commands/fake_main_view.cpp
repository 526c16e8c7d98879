#include "fake_main_view.h"

#include <algorithm>

namespace pavek::test {

void FakeMainView::showDrives(const std::vector<std::string>& entries) {
  drives = entries;
  targetDrive.clear();
  driveSelected.reset();
}

void FakeMainView::selectTargetDrive(std::string_view entry) {
  const bool listed = std::find(drives.begin(), drives.end(), entry) != drives.end();
  targetDrive = listed ? std::string(entry) : std::string();
}

}  // namespace pavek::test
