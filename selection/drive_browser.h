#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// The drive browser as data: the drives, the directory FileBrow lists (`CurrentPath`) and
// FileBrow's entries as ListDirectory makes them. The current directory of each drive is the
// platform's (CurrentDirectories); this class keeps what the browser shows in step with it.
// The dialog only shows what it holds.
class DriveBrowser {
 public:
  // One drive entry per drive of the machine: "[-a-]", "[-c-]", ... sorted by letter.
  std::vector<std::string> driveEntries() const;

  // The directory listed: "c:\" for a root, else "c:\DIR\SUB" without a final backslash, as the
  // file system stores the names; empty until a drive is picked.
  const std::string& CurrentPath() const { return currentPath_; }
  // FileBrow's entries: subdirectories as "[name]", the parent as "[..]" below a root, files as
  // "name.ext".
  const std::vector<std::string>& entries() const { return entries_; }

  // DriveChanged: the drive's root becomes its current directory and is listed. A drive that is
  // not ready leaves the previous state and answers false.
  bool pickDrive(char letter);
  // The directory a FileBrow entry of drive letter is found in, with its final backslash:
  // "c:\DOS\", or "c:\" at the root.
  std::string entryDirectory(char letter) const;
  // FileDoubleClicked on "[name]" or "[..]": enters that directory of the current drive and lists
  // it; false (state kept) when it cannot be entered.
  bool enter(std::string_view bracketedEntry);
  // RefreshFiles: lists CurrentPath again; before any drive was picked the list stays empty.
  void refresh();

 private:
  std::string currentPath_;
  std::vector<std::string> entries_;
};

}  // namespace pavek
