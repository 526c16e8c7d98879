#include "platform/private_temporary_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace pavek {

namespace fs = std::filesystem;

namespace {

std::string g_path;

void removeTree(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  // Restored read-only folders must be opened up before their contents can go; links are
  // never followed.
  for (auto it = fs::recursive_directory_iterator(path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path, ec);
}

void removeAtExit() {
  PrivateTemporaryDirectory::removeNow();
}

// The watcher: waits until the pipe on descriptor 3 closes at its other end, that is until the
// process that made the folder has ended in whatever way, then removes the folder.
[[noreturn]] void watch(const std::string& path) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) {
    std::signal(signal, SIG_IGN);
  }
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) ::dup2(null, fd);
  }
  ::close_range(4, ~0U, 0);  // what the process had open is none of the watcher's business
  char byte = 0;
  while (::read(3, &byte, 1) != 0) {
    if (errno != EINTR) break;
  }
  if (::chdir("/") == 0) removeTree(path);
  ::_exit(0);
}

}  // namespace

void PrivateTemporaryDirectory::setUp(std::string_view program) {
  const char* base = std::getenv("TMPDIR");
  std::string name = std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/" +
                     std::string(program) + "-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return;  // 0700: nobody else reads the work files
  g_path = name;
  ::setenv("TMPDIR", g_path.c_str(), 1);
  std::atexit(&removeAtExit);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[1]);
    if (ends[0] != 3) {
      ::dup2(ends[0], 3);
      ::close(ends[0]);
    }
    watch(g_path);
  }
  ::close(ends[0]);
  if (child < 0) ::close(ends[1]);
  // ends[1] stays open until the process ends; close on exec keeps it from children.
}

const std::string& PrivateTemporaryDirectory::path() {
  return g_path;
}

void PrivateTemporaryDirectory::removeNow() {
  removeTree(g_path);
}

}  // namespace pavek
