#pragma once

#include <string>
#include <string_view>

namespace pavek {

// A folder of this process's own inside the temporary directory, which becomes TMPDIR for the
// run: catalogue work files, compressed copies and scratch folders all go there. It is removed
// with everything in it when the process exits, and, should the process be ended before it
// could do so (a signal, a crash), by a small watcher process that waits for it to go.
class PrivateTemporaryDirectory {
 public:
  // Creates the folder ("<program>-XXXXXX") and the watcher; without a folder the run keeps
  // the temporary directory it was given.
  static void setUp(std::string_view program);
  static const std::string& path();
  // Removes the folder now (also done at exit).
  static void removeNow();
};

}  // namespace pavek
