/*
 * Forks one child for each way a process can end; the child makes a watched scratch folder under a
 * fresh base, fills it and ends. The parent reaps it, then polls until the base is empty and
 * nothing is mounted below it, so cleanup is judged from outside the process that made the folder.
 */
#include "scratch_root.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// The leading space and trailing slash tie the match to the start of a mount point field: for
// "/tmp/a" the line "tmpfs /tmp/a/x/disk ..." counts, but "/tmp/ab" and "/tmp/a" itself do not.
bool mountedBelow(const std::string& folder) {
  std::ifstream mounts("/proc/self/mounts");
  for (std::string line; std::getline(mounts, line);) {
    if (line.find(" " + folder + "/") != std::string::npos) return true;
  }
  return false;
}

// However a test process ends, its scratch folder goes, with a small disk mounted inside it;
// a child it forked that leaves never takes the process's own folder with it.
TEST(ScratchRoot, WhatATestProcessMadeGoesHoweverItEnds) {
  enum class End { Normally, AtExit, Killed, Aborted };
  const struct {
    End end;
    const char* name;
  } cases[] = {{End::Normally, "returns"},
               {End::AtExit, "calls exit"},
               {End::Killed, "is killed"},
               {End::Aborted, "aborts"}};
  const bool root = ::geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirectory base;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string made = ScratchRoot::madeWatched(base.path());
      // Status 3 tells the parent that no folder was made; an empty base would otherwise look like
      // one cleaned up.
      if (made.empty()) ::_exit(3);
      fs::create_directories(made + "/pavek-test-x/sub");
      std::ofstream(made + "/pavek-test-x/sub/file") << "bytes";
      if (root) {
        fs::create_directories(made + "/pavek-test-x/disk");
        // Root may still be refused a mount, in a container for instance; the case then runs with
        // plain files only.
        if (::mount("tmpfs", (made + "/pavek-test-x/disk").c_str(), "tmpfs", 0, "size=64k") == 0) {
          std::ofstream(made + "/pavek-test-x/disk/file") << "bytes";
        }
      }
      switch (c.end) {
        // _exit runs no atexit handler and no static destructor, unlike exit in the next case.
        case End::Normally:
          ::_exit(0);
        case End::AtExit:
          std::exit(0);
        case End::Killed:
          ::raise(SIGKILL);
          break;
        case End::Aborted:
          // A SIGABRT handler inherited through the fork would run before the end; the default
          // action kills at once.
          std::signal(SIGABRT, SIG_DFL);
          std::abort();
      }
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no folder made";
    // The watcher works on its own: give it time, but never wait without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!fs::is_empty(base.path()) || mountedBelow(base.path())) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::is_empty(base.path()));
    EXPECT_FALSE(mountedBelow(base.path()));
  }
  EXPECT_TRUE(fs::is_directory(ScratchRoot::get().path()));
  EXPECT_TRUE(fs::is_directory(ownStateHome()));
}

}  // namespace
}  // namespace pavek::test
