#include "scratch_root.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "test_directory.h"

namespace pavek::test {

namespace {

namespace fs = std::filesystem;

// A mount point's field of /proc/self/mountinfo, with its octal escapes ("\040" a space).
std::string unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Small disks a killed test left mounted below root, deepest first, are let go before the
// removal, which would otherwise empty them and stop at their mount points.
void unmountBelow(const std::string& root) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::vector<std::string> below;
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream words(line);
    std::string id, parent, device, source, point;
    words >> id >> parent >> device >> source >> point;
    point = unescaped(point);
    if (point.size() > root.size() && point.compare(0, root.size(), root) == 0 &&
        point[root.size()] == '/') {
      below.push_back(point);
    }
  }
  std::sort(below.begin(), below.end(), [](const auto& a, const auto& b) { return a > b; });
  for (const auto& point : below) ::umount2(point.c_str(), MNT_DETACH);
}

void clean(const std::string& root) {
  unmountBelow(root);
  TestDirectory::removeTree(root);
}

// The process's scratch root: made before any test's folder, kept until the process ends.
const ScratchRoot& atStart = ScratchRoot::get();

}  // namespace

const ScratchRoot& ScratchRoot::get() {
  static const ScratchRoot root;
  return root;
}

ScratchRoot::ScratchRoot() : maker_(::getpid()) {
  const char* tmp = std::getenv("TMPDIR");
  path_ = madeWatched(tmp != nullptr && *tmp == '/' ? tmp : "/tmp");
  if (path_.empty()) return;
  stateHome_ = path_ + "/state";
  if (::mkdir(stateHome_.c_str(), 0700) != 0) stateHome_.clear();
  ::setenv("TMPDIR", path_.c_str(), 1);
  if (!stateHome_.empty()) ::setenv("XDG_STATE_HOME", stateHome_.c_str(), 1);
}

ScratchRoot::~ScratchRoot() {
  if (!path_.empty() && ::getpid() == maker_) clean(path_);
}

// The watcher is a grandchild in a session of its own, so that killing the test's process
// tree or group (as a time-out does) spares it. It waits until the pipe's other end closes,
// which happens when the test process ends; children the process starts never hold that end
// (close on exec).
std::string ScratchRoot::madeWatched(const std::string& base) {
  std::string path = base + "/pavek-tests-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return {};
  // Open to all as /tmp is: a part of a test run as an ordinary user makes its folders here.
  if (::chmod(path.c_str(), 01777) != 0) return {};
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return path;
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    if (::fork() == 0) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) {
        std::signal(signal, SIG_IGN);
      }
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0) ::dup2(null, fd);
      }
      if (ends[0] != 3) ::dup2(ends[0], 3);
      ::close_range(4, ~0U, 0);
      char byte = 0;
      while (::read(3, &byte, 1) < 0 && errno == EINTR) {
      }
      if (::chdir("/") == 0) clean(path);
      ::_exit(0);
    }
    ::_exit(0);
  }
  ::close(ends[0]);
  if (middle < 0) {
    ::close(ends[1]);
    return path;
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return path;  // ends[1] stays open until the process ends
}

}  // namespace pavek::test
