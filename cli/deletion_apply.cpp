#include "cli/deletion_apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/shown_name.h"
#include "engine/restore_name.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// The components of an entry name; "/" inside one stands for a backslash of the host name.
std::vector<std::string> componentsOf(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = name.find('\\', start);
    std::string part = name.substr(start, cut == std::string::npos ? cut : cut - start);
    for (char& c : part) {
      if (c == '/') c = '\\';
    }
    parts.push_back(std::move(part));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return parts;
}

// false with a message when the name is left alone.
bool removeOne(int rootFd, const std::string& name) {
  std::string checked = name;
  for (char& c : checked) {
    if (c == '/') c = '_';  // a host backslash, harmless for the test of ".."
  }
  if (!RestoreName::staysInside(checked)) {
    std::fputs(
        fillIn(tx("Erreur : %1 sortirait de DEST ; il n'est pas supprimé.\n"), ShownName(name))
            .c_str(),
        stderr);
    return false;
  }
  const std::vector<std::string> parts = componentsOf(name);
  int dir = ::dup(rootFd);
  for (std::size_t i = 0; i + 1 < parts.size() && dir >= 0; ++i) {
    const int next =
        ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  if (dir < 0) return true;  // its folder is gone already (or is a link: nothing is followed)
  struct stat st {};
  bool ok = true;
  if (::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      std::fputs(
          fillIn(tx("Erreur : %1 est un répertoire ; il n'est pas supprimé.\n"), ShownName(name))
              .c_str(),
          stderr);
      ok = false;
    } else if (::unlinkat(dir, parts.back().c_str(), 0) != 0 && errno != ENOENT) {
      std::fputs(fillIn(tx("Erreur : %1 n'a pu être supprimé.\n"), ShownName(name)).c_str(),
                 stderr);
      ok = false;
    }
  }
  ::close(dir);
  return ok;
}

}  // namespace

std::size_t applyDeletions(const std::string& root, const std::vector<std::string>& names) {
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return names.size();
  std::size_t failed = 0;
  for (const auto& name : names) {
    if (!removeOne(rootFd, name)) ++failed;
  }
  ::close(rootFd);
  return failed;
}

}  // namespace pavek::cli
