#include "browsing_controller.h"

namespace pavek {

void BrowsingController::Setup() {
  view_.showDrives(browser_.driveEntries());
  view_.selectTargetDrive("[-a-]");
}

// Browsing is built next on DriveBrowser; until then these handlers change nothing.
void BrowsingController::DriveChanged() {}
void BrowsingController::FileClicked() {}
void BrowsingController::FileDoubleClicked() {}
void BrowsingController::RefreshFiles() {}

}  // namespace pavek
