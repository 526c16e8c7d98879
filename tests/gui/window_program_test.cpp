#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// The first folder in dir whose name starts with prefix; empty when none is there by the
// deadline.
std::string waitForFolder(const std::string& dir, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Whether process pid has started a child process of its own, waiting for one at most 30 s.
bool hasChild(pid_t pid) {
  const std::string list =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(list);
    std::string first;
    if (in >> first) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The window's catalogue work files and scratch copies go into a temporary folder of its
// own, which goes even when the program is killed in the middle of its work.
TEST(WindowProgram, AKilledWindowLeavesNothingInTheTemporaryDirectory) {
  TestDirectory work;
  for (const char* dir : {"tmp", "drive", "state", "config", "data"}) work.makeDirectory(dir);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TMPDIR", work.join("tmp").c_str(), 1);
    ::setenv("XDG_STATE_HOME", work.join("state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", work.join("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", work.join("data").c_str(), 1);
    ::setenv("PAVEK_DRIVES", ("c=" + work.join("drive")).c_str(), 1);
    ::execl(PAVEK_WINDOW, PAVEK_WINDOW, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string own = waitForFolder(work.join("tmp"), "pavek-");
  EXPECT_FALSE(own.empty()) << "the window made no temporary folder of its own";
  // The folder is made just before its watcher is started: a kill in between (a busy machine
  // may stop the window there) would test nothing but that moment.
  EXPECT_TRUE(hasChild(child)) << "the window started no watcher";
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::is_empty(work.join("tmp")) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::is_empty(work.join("tmp")));
}

}  // namespace
}  // namespace pavek::test
