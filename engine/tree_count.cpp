/*
 * Walks a directory tree with a list of pending directories instead of recursion and sums the
 * sizes and name lengths of its regular files. What cannot be opened or looked at is passed over,
 * so complete says only that no cancel came.
 */
#include "engine/tree_count.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/unique_dir.h"

namespace pavek {

namespace {

bool isDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

TreeCount countTree(const std::string& host, const std::string& dosDirectory,
                    const std::atomic<bool>& cancel) {
  TreeCount count;
  // "C:\docs\" has 8 characters; without the 3 of "C:\" it adds 5 to each path. A root adds 0.
  const std::uint64_t below = dosDirectory.size() > 3 ? dosDirectory.size() - 3 : 0;
  // Directories still to read: host path and DOS path below dosDirectory's.
  std::vector<std::pair<std::string, std::string>> pending{{host, ""}};
  while (!pending.empty()) {
    if (cancel.load(std::memory_order_relaxed)) return count;
    const auto [dir, relative] = std::move(pending.back());
    pending.pop_back();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    const UniqueDir listing(::fdopendir(fd));
    // Once fdopendir succeeds the listing owns fd, so it is closed by hand only on failure.
    if (!listing) {
      ::close(fd);
      continue;
    }
    while (const dirent* d = ::readdir(listing.get())) {
      if (cancel.load(std::memory_order_relaxed)) break;
      // A backslash in a name would read as a separator in a DOS path.
      if (isDot(d->d_name) || std::strchr(d->d_name, '\\') != nullptr) continue;
      struct stat own {};
      if (::fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const std::size_t nameLength = std::strlen(d->d_name);
      if (S_ISDIR(own.st_mode)) {
        pending.emplace_back(dir + "/" + d->d_name, relative + d->d_name + "\\");
        continue;
      }
      struct stat st = own;
      // A dangling link fails here; a link to a directory falls at the next test.
      if (S_ISLNK(own.st_mode) && ::fstatat(fd, d->d_name, &st, 0) != 0) continue;
      if (!S_ISREG(st.st_mode)) continue;
      ++count.files;
      count.bytes += static_cast<std::uint64_t>(st.st_size);
      count.nameBytes += nameLength;
      count.pathBytes += below + relative.size() + nameLength;
    }
  }
  count.complete = !cancel.load(std::memory_order_relaxed);
  return count;
}

}  // namespace pavek
