#include "drive_browser.h"

#include "drive_table.h"

namespace pavek {

std::vector<std::string> DriveBrowser::driveEntries() const {
  return DriveTable::current().driveEntries();
}

// Browsing is built on this interface next; until then picking a drive or an entry lists
// nothing and changes nothing.
bool DriveBrowser::pickDrive(char /*letter*/) {
  return false;
}

std::string DriveBrowser::entryDirectory(char /*letter*/) const {
  return {};
}

bool DriveBrowser::enter(std::string_view /*bracketedEntry*/) {
  return false;
}

void DriveBrowser::refresh() {}

}  // namespace pavek
