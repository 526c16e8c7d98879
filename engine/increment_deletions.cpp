/*
 * Deletes recorded names below a destination, working from one descriptor of it. Files go first
 * and folders after, so that a folder's recorded contents are gone before the folder is tried.
 * Each name is split into components, checked, and walked to its parent folder, from which the
 * last component is examined and unlinked. A name already absent counts as gone; the other
 * failures are returned as problems that can word themselves for the user.
 */
#include "engine/increment_deletions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "engine/increment_plan.h"
#include "engine/restore_name.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

using Problem = IncrementDeletions::Problem;

// The components of an entry name; "/" inside one stands for a backslash of the host name.
std::vector<std::string> componentsOf(std::string_view name) {
  // The split comes before the replacement, so a backslash of the host name does not cut:
  // "dir\a/b" gives "dir" and "a\b". An empty name gives one empty component, so the list is never
  // empty and back() can be used.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = name.find('\\', start);
    std::string part(name.substr(start, cut == std::string_view::npos ? cut : cut - start));
    std::replace(part.begin(), part.end(), '/', '\\');
    parts.push_back(std::move(part));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return parts;
}

bool staysInside(std::string_view name, const std::vector<std::string>& parts) {
  std::string checked(name);
  std::replace(checked.begin(), checked.end(), '/', '_');  // a host backslash: not ".."
  if (!RestoreName::staysInside(checked)) return false;
  // Neither the destination itself nor a folder named by an empty step.
  return std::none_of(parts.begin(), parts.end(),
                      [](const std::string& p) { return p.empty() || p == "." || p == ".."; });
}

// The folder holding the last component, opened one component at a time without following
// a link; -1 when a step is gone or is no folder (nothing to remove then).
int parentOf(int rootFd, const std::vector<std::string>& parts) {
  // A duplicate, because the loop closes each descriptor once the next is open and rootFd must
  // last for the other names. For "a\b\c" the loop opens a, then b, and returns b; a single
  // component returns the duplicate itself. The caller closes the result.
  int dir = ::dup(rootFd);
  for (std::size_t i = 0; i + 1 < parts.size() && dir >= 0; ++i) {
    const int next =
        ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  return dir;
}

std::optional<Problem> removeFile(int rootFd, const std::string& name) {
  const std::vector<std::string> parts = componentsOf(name);
  if (!staysInside(name, parts)) return Problem{Problem::Kind::Outside, name, {}, 0};
  const int dir = parentOf(rootFd, parts);
  // apply takes nullopt as success and counts the name as gone.
  if (dir < 0) return std::nullopt;
  std::optional<Problem> problem;
  struct stat st {};
  // A symbolic link is examined as itself, so a link to a folder is unlinked and what it points to
  // stays.
  if (::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      problem = Problem{Problem::Kind::FileIsFolder, name, {}, 0};
    } else if (::unlinkat(dir, parts.back().c_str(), 0) != 0 && errno != ENOENT) {
      problem = Problem{Problem::Kind::NotRemoved, name, {}, 0};
    }
  }
  ::close(dir);
  return problem;
}

// What a folder that could not be removed holds: one name, and how many more.
Problem holding(int dir, const std::string& folder, const std::string& name) {
  // Called after the removal failed because the folder was not empty; the folder is listed anew,
  // so its contents may have changed since.
  Problem problem{Problem::Kind::Holds, name, {}, 0};
  const int fd = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
  // Once fdopendir succeeds the listing owns fd and closedir closes it; only on failure must fd be
  // closed here.
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    problem.kind = Problem::Kind::NotRemoved;
    return problem;
  }
  std::size_t count = 0;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (count++ == 0) {
      std::string shown(n);
      // Turns a host backslash back into "/", the reverse of componentsOf, so that held reads as
      // an entry name. The folder's name already ends with a backslash and needs no separator.
      std::replace(shown.begin(), shown.end(), '\\', '/');
      problem.held = name + shown;
    }
  }
  ::closedir(listing);
  // Nothing found means the folder was emptied in between, so there is no name to show.
  if (count == 0) problem.kind = Problem::Kind::NotRemoved;
  // Three names found give one in held and more = 2; the test for 0 keeps the unsigned count from
  // wrapping.
  problem.more = count == 0 ? 0 : count - 1;
  return problem;
}

std::optional<Problem> removeFolder(int rootFd, const std::string& name) {
  // Without its final backslash, "dir\sub\" gives "dir" and "sub"; with it, the last component
  // would be empty and staysInside would refuse the name.
  const std::vector<std::string> parts = componentsOf(name.substr(0, name.size() - 1));
  if (!staysInside(name.substr(0, name.size() - 1), parts)) {
    return Problem{Problem::Kind::Outside, name, {}, 0};
  }
  const int dir = parentOf(rootFd, parts);
  if (dir < 0) return std::nullopt;
  std::optional<Problem> problem;
  struct stat st {};
  if (::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      problem = Problem{Problem::Kind::NotAFolder, name, {}, 0};
    } else if (::unlinkat(dir, parts.back().c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      // POSIX lets a system report a folder that is not empty with either of these errors.
      problem = (errno == ENOTEMPTY || errno == EEXIST)
                    ? holding(dir, parts.back(), name)
                    : Problem{Problem::Kind::NotRemoved, name, {}, 0};
    }
  }
  ::close(dir);
  return problem;
}

}  // namespace

std::string Problem::text(std::string (*shown)(std::string_view)) const {
  switch (kind) {
    case Kind::Outside:
      return fillIn(tx("Erreur : %1 sortirait de DEST ; il n'est pas supprimé.\n"), shown(name));
    case Kind::FileIsFolder:
      return fillIn(tx("Erreur : %1 est un répertoire ; il n'est pas supprimé.\n"), shown(name));
    case Kind::NotAFolder:
      return fillIn(tx("Erreur : %1 n'est plus un répertoire ; il n'est pas supprimé.\n"),
                    shown(name));
    case Kind::Holds:
      // With nothing more to count, the sentence names only held.
      if (more == 0) {
        return fillIn(tx("Erreur : le répertoire %1 n'est pas supprimé : il contient %2, que le "
                         "backup de référence n'avait pas.\n"),
                      shown(name), shown(held));
      }
      return fillIn(txn(static_cast<std::int64_t>(more),
                        "Erreur : le répertoire %1 n'est pas supprimé : il contient %2 et %3 "
                        "autre, que le backup de référence n'avait pas.\n",
                        "Erreur : le répertoire %1 n'est pas supprimé : il contient %2 et %3 "
                        "autres, que le backup de référence n'avait pas.\n"),
                    shown(name), shown(held), more);
    case Kind::NotRemoved:
      break;
  }
  return fillIn(tx("Erreur : %1 n'a pu être supprimé.\n"), shown(name));
}

IncrementDeletions IncrementDeletions::apply(const std::string& hostRoot,
                                             const std::vector<std::string>& names) {
  IncrementDeletions out;
  // The destination itself may be reached through a link, as O_NOFOLLOW is absent here; the steps
  // below it refuse links.
  const int rootFd = ::open(hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    // Without the destination no name can be tried, so each one is reported.
    for (const auto& name : names) out.problems.push_back({Problem::Kind::NotRemoved, name, {}, 0});
    return out;
  }
  std::vector<std::string> folders;
  for (const auto& name : names) {
    if (IncrementPlan::isFolder(name)) {
      folders.push_back(name);
    } else if (auto problem = removeFile(rootFd, name)) {
      out.problems.push_back(std::move(*problem));
    } else {
      ++out.filesGone;
    }
  }
  // A folder's name is a prefix of what it holds: in reverse order, the deepest come first.
  std::sort(folders.rbegin(), folders.rend());
  for (const auto& name : folders) {
    if (auto problem = removeFolder(rootFd, name)) {
      out.problems.push_back(std::move(*problem));
    } else {
      ++out.foldersGone;
    }
  }
  ::close(rootFd);
  return out;
}

}  // namespace pavek
