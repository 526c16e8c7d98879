#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// The drive browser as data: the drives, the directory FileBrow lists (`CurrentPath`) and
// FileBrow's entries as ListDirectory makes them. The current drive and the current directory of
// each drive are the platform's (CurrentDirectories, never the process's working directory);
// this class keeps what the browser shows in step with them. The dialog only shows what it holds.
class DriveBrowser {
 public:
  // One drive entry per drive of the machine: "[-a-]", "[-c-]", ... sorted by letter.
  std::vector<std::string> driveEntries() const;

  // The directory listed: "c:\" for a root, else "c:\DIR\SUB" without a final backslash, as the
  // file system stores the names; empty until a drive is picked.
  const std::string& CurrentPath() const { return currentPath_; }
  // FileBrow's entries in the list's order: subdirectories as "[name]", the parent as "[..]"
  // below a root, files as "name.ext", each name as the file system stores it.
  const std::vector<std::string>& entries() const { return entries_; }

  // DriveChanged: the drive's root becomes its current directory and is listed. A drive that is
  // not ready (unknown, its folder gone or unreadable) lists nothing, keeps CurrentPath and the
  // current directories as they were, and answers false.
  bool pickDrive(char letter);
  // The directory the entries were found in, with its final backslash: "c:\DOS\", or "c:\" at
  // the root; the drive of CurrentPath and its current directory. Empty before any drive.
  std::string entryDirectory() const;
  // FileDoubleClicked on "[name]" or "[..]": enters that directory of the listed drive and lists
  // it. When it cannot be entered (removed since the listing, or no directory: a file called
  // "[name]"), the current directory stays and is listed again; answers false.
  bool enter(std::string_view bracketedEntry);
  // RefreshFiles: lists CurrentPath again, whatever the current directory is; before any drive
  // was picked the list stays empty.
  void refresh();

  // ListDirectory for FileBrow, directories and ordinary files of a DOS directory ("c:\" or
  // "c:\dir"), sorted as the list sorts; false (and no entries) when it cannot be read.
  static bool listEntries(const std::string& directory, std::vector<std::string>& out);

 private:
  std::string currentPath_;
  std::vector<std::string> entries_;
};

}  // namespace pavek
