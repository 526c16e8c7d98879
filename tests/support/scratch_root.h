#pragma once

#include <string>

namespace pavek::test {

// The one folder a test process makes its scratch folders in: made at the process's start,
// it becomes $TMPDIR, and holds the process's own state directory ($XDG_STATE_HOME). A
// watcher outside the process's tree removes it, with any small disk mounted inside, once
// the process has ended in whatever way: a crash, a kill at a time-out or Ctrl-C leave
// nothing behind either.
class ScratchRoot {
 public:
  static const ScratchRoot& get();

  const std::string& path() const { return path_; }
  const std::string& stateHome() const { return stateHome_; }

  // Makes a folder open to all in base ("pavek-tests-XXXXXX") and starts its watcher; empty
  // when it cannot be made.
  static std::string madeWatched(const std::string& base);

  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;

 private:
  ScratchRoot();
  ~ScratchRoot();

  std::string path_;
  std::string stateHome_;
  int maker_ = 0;  // the process that made it; a forked child leaving removes nothing
};

}  // namespace pavek::test
