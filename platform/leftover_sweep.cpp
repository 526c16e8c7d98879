/*
 * Deletes files left in a directory by runs whose process no longer exists. Each name read from
 * the directory is parsed for a process id, the id is probed, and a regular file whose process is
 * gone is unlinked. A set of directory names, shared behind a mutex, makes a repeated call return
 * at once.
 */
#include "platform/leftover_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "platform/unique_dir.h"

namespace pavek {

namespace {

// Eight digits at most keep the value within 32 bits, so std::stoul in leftoverProcess cannot
// throw.
bool isHex(std::string_view text) {
  return !text.empty() && text.size() <= 8 &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The process id of a leftover's name, or 0 when the name is none of ours.
pid_t leftoverProcess(std::string_view name) {
  constexpr std::string_view kPrefix = ".pavek-";
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = name.substr(0, dash);
  std::string_view counter = name.substr(dash + 1);
  // ".pavek-1a2b-u3" leaves pid "1a2b" and counter "3": process 6699.
  if (!counter.empty() && counter.front() == 'u') counter.remove_prefix(1);
  if (!isHex(pid) || !isHex(counter)) return 0;
  return static_cast<pid_t>(std::stoul(std::string(pid), nullptr, 16));
}

bool processGone(pid_t pid) {
  // Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone counts
  // as gone; 0 and negative ids would address process groups and are stopped first.
  return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void sweepLeftovers(std::string_view hostDirectory) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  const std::string directory(hostDirectory.empty() ? "." : hostDirectory);
  {
    std::lock_guard lock(mutex);
    if (!seen.insert(directory).second) return;
  }
  const UniqueDir dir(::opendir(directory.c_str()));
  if (!dir) return;
  const int fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t pid = leftoverProcess(entry->d_name);
    if (!processGone(pid)) continue;
    struct stat st {};
    // Only a regular file: never a link, a folder or what another program keeps there.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    ::unlinkat(fd, entry->d_name, 0);
  }
}

}  // namespace pavek
