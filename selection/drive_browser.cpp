#include "selection/drive_browser.h"

#include <algorithm>

#include "platform/current_directories.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "selection/selection_item.h"

namespace pavek {

namespace {

// Directories and ordinary files: the mask of ListDirectory's kind for FileBrow.
constexpr std::uint8_t kDirectoriesAndFiles = attr::kDirectory;

std::string rootOf(char letter) {
  return std::string(1, letter) + ":\\";
}

std::string directoryOf(char letter) {
  return rootOf(letter) + CurrentDirectories::instance().currentDirectory(letter);
}

}  // namespace

std::vector<std::string> DriveBrowser::driveEntries() const {
  return DriveTable::current().driveEntries();
}

bool DriveBrowser::listEntries(const std::string& directory, std::vector<std::string>& out) {
  out.clear();
  std::string pattern = directory;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  std::vector<DirEntry> found;
  if (!listDirectory(pattern, kDirectoriesAndFiles, found)) return false;
  out.reserve(found.size());
  for (const DirEntry& e : found) {
    if (e.name == ".") continue;  // the list shows the parent, never the directory itself
    if (e.attributes & attr::kDirectory) {
      out.push_back("[" + e.name + "]");
    } else {
      out.push_back(e.name);
    }
  }
  // Equal texts but for case keep the listing's (byte) order, as the list box keeps them.
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return itemLess(a, b); });
  return true;
}

bool DriveBrowser::pickDrive(char letter) {
  const char d = DosPath::driveLetter(std::string(1, letter) + ":");
  // A removable drive is looked for where its medium is now.
  if (d != 0) DriveTable::resolve(d);
  std::vector<std::string> listed;
  if (d == 0 || DriveTable::current().find(d) == nullptr || !listEntries(rootOf(d), listed)) {
    entries_.clear();
    return false;
  }
  CurrentDirectories& current = CurrentDirectories::instance();
  current.setCurrentDrive(d);
  current.changeDirectory("\\");
  currentPath_ = rootOf(d);
  entries_ = std::move(listed);
  return true;
}

std::string DriveBrowser::entryDirectory() const {
  if (currentPath_.empty()) return {};
  std::string path = directoryOf(currentPath_[0]);
  if (path.back() != '\\') path += '\\';
  return path;
}

bool DriveBrowser::enter(std::string_view bracketedEntry) {
  if (currentPath_.empty() || bracketedEntry.size() < 2 || bracketedEntry.front() != '[' ||
      bracketedEntry.back() != ']') {
    return false;
  }
  const char d = currentPath_[0];
  CurrentDirectories& current = CurrentDirectories::instance();
  current.setCurrentDrive(d);
  // The name as listed; a relative change, so ".." goes up one level and a name is looked for
  // in the current directory of the drive.
  const std::string name(bracketedEntry.substr(1, bracketedEntry.size() - 2));
  const std::string before = current.currentDirectory(d);
  // Always relative: a directory called "c:" is a name here, not a drive.
  bool entered = name != "." && current.changeDirectory(".\\" + name);
  std::vector<std::string> listed;
  if (entered && !listEntries(directoryOf(d), listed)) {
    // A directory that cannot be read is not entered: back to the one the list showed.
    current.changeDirectory("\\" + before);
    entered = false;
  }
  if (!entered && !listEntries(directoryOf(d), listed)) {
    entries_.clear();
    return false;
  }
  currentPath_ = directoryOf(d);
  entries_ = std::move(listed);
  return entered;
}

void DriveBrowser::refresh() {
  if (currentPath_.empty()) {
    entries_.clear();
    return;
  }
  // As on a floppy drive, the disk in it now is read: a medium put in since is found.
  DriveTable::resolve(currentPath_[0]);
  CurrentDirectories::instance().setCurrentDrive(currentPath_[0]);
  if (!listEntries(currentPath_, entries_)) entries_.clear();
}

}  // namespace pavek
