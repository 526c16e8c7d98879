#pragma once

#include <cstddef>
#include <string>

#include "selection/selection_list.h"

namespace pavek::cli {

// What `backup` leaves out because it cannot be read: files and folders named on the command
// line, in a list or a selection file, or met by the expansion. Each is named with its cause
// on standard error as it is met and counted in the summary; any of them fails the backup.
class UnreadableSources {
 public:
  // A path given to back up whose status cannot be taken (a folder on its way that cannot be
  // searched), with the errno of the failure.
  void notePath(const std::string& hostPath, int error);
  // Names what the selection left out, and takes its record.
  void take(SelectionList& list);

  bool any() const { return files_ + folders_ != 0; }
  std::size_t files() const { return files_; }
  // "1 répertoire illisible, son contenu n'est pas sauvegardé"; nothing when there is none.
  void tellFolders() const;

 private:
  std::size_t files_ = 0;
  std::size_t folders_ = 0;
};

}  // namespace pavek::cli
