/*
 * Puts a backup's items and their attributes into a destination directory. openParent() finds each
 * item's directory one component at a time with O_NOFOLLOW, so no link below the destination is
 * passed through. Files come first: placeFile() or slotOf() tells where one goes, and
 * fileWritten() then records it in placed_. finish() makes the other kinds afterwards, since a
 * hard link needs its first file in placed_, and sets the directories' attributes last. opened_
 * keeps directory descriptors for reuse, and made_ the directories created here. A failure on one
 * item is noted by problem() and the others go on.
 */
#include "engine/tree_restore.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/ui_text.h"

namespace pavek {

namespace {

std::string causeOf(int error) {
  switch (error) {
    // Opening a link with O_NOFOLLOW and O_DIRECTORY can give either error, so the two share a
    // text.
    case ELOOP:
    case ENOTDIR:
      return tx("le chemin passe par un lien ou un fichier");
    case EEXIST:
      return tx("un autre élément porte déjà ce nom");
    case EACCES:
    case EPERM:
      return tx("permission refusée");
    case ENOSPC:
      return tx("plus de place sur le disque");
    default:
      return std::strerror(error);
  }
}

// Why nothing goes through the link at path.
std::string linkText(const std::string& path) {
  return fillIn(tx("%1 est un lien symbolique, qui n'est jamais suivi"), path);
}

// A name the system's database does not know: the row's number stands.
constexpr unsigned kUnknown = 0xFFFFFFFFu;

std::size_t depth(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Closes its descriptor at the end of the scope unless that one is borrowed from opened_, which
// closes its own.
class Descriptor {
 public:
  explicit Descriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
  ~Descriptor() {
    if (fd_ >= 0 && owned_) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

}  // namespace

TreeRestore::TreeRestore(const std::string& destination, bool tree)
    : destination_(destination), tree_(tree), asRoot_(::geteuid() == 0) {
  // A failure is not told here: root_ stays negative and openParent() gives the cause for each
  // item.
  root_ = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TreeRestore::~TreeRestore() {
  if (root_ >= 0) ::close(root_);
  forgetOpened();
}

// Closes borrowed descriptors too, so none may be in use when this runs.
void TreeRestore::forgetOpened() {
  for (const auto& [path, fd] : opened_) ::close(fd);
  opened_.clear();
}

// Without the tree, "docs/a.txt" goes to "a.txt", straight into the destination.
std::string TreeRestore::relativeOf(const AttributeRow& row) const {
  if (tree_) return row.path;
  const std::size_t cut = row.path.rfind('/');
  return cut == std::string::npos ? row.path : row.path.substr(cut + 1);
}

void TreeRestore::problem(const AttributeRow& row, std::string cause) {
  problems_.push_back({row.path, std::move(cause)});
}

// Answers a descriptor of the directory that is to hold the item and puts the item's own name in
// last, or answers -1 with the cause. With borrowed given, the descriptor may belong to opened_
// and must then not be closed; without it the caller gets its own and closes it.
int TreeRestore::openParent(const std::string& relative, bool create, std::string& last,
                            std::string& cause, bool* borrowed) {
  if (borrowed != nullptr) *borrowed = false;
  if (root_ < 0) {
    cause = tx("le répertoire de destination ne s'ouvre pas");
    return -1;
  }
  if (!AttributeTable::safePath(relative)) {
    cause = tx("chemin qui sortirait du répertoire de destination");
    return -1;
  }
  const std::size_t slash = relative.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  if (const auto known = opened_.find(parent); known != opened_.end()) {
    last = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (borrowed == nullptr) return ::dup(known->second);
    *borrowed = true;
    return known->second;
  }
  // The walk starts at the deepest directory of the path already open.
  int fd = -1;
  std::size_t from = 0;
  // For "a/b/c/f.txt" with only "a/b" open, the prefix shrinks from "a/b/c" to "a/b" and from
  // becomes 4, so the walk goes on at "c".
  for (std::string prefix = parent; !prefix.empty();) {
    if (const auto known = opened_.find(prefix); known != opened_.end()) {
      fd = ::dup(known->second);
      from = prefix.size() + 1;
      break;
    }
    const std::size_t up = prefix.rfind('/');
    if (up == std::string::npos) break;
    prefix.resize(up);
  }
  // Also taken when dup failed on a known directory; the walk then starts over from the
  // destination.
  if (fd < 0) {
    fd = ::dup(root_);
    from = 0;
  }
  // In a directory this restore made, nothing is there but what it made itself: a directory
  // it has not made yet is made at once rather than looked for first.
  bool fresh = create && from > 0 && made_.count(relative.substr(0, from - 1)) != 0;
  for (;;) {
    const std::size_t cut = relative.find('/', from);
    if (cut == std::string::npos) {
      last = relative.substr(from);
      return fd;
    }
    const std::string part = relative.substr(from, cut - from);
    const std::string here = relative.substr(0, cut);
    // A directory in made_ may have dropped out of opened_; it exists, so it is opened and not
    // made again.
    const bool makeFirst = fresh && made_.count(here) == 0;
    int next = makeFirst
                   ? -1
                   : ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Stands for the answer a look would have given, so that the next test goes on to make the
    // directory.
    if (makeFirst) errno = ENOENT;
    if (next < 0 && errno == ENOENT && create) {
      const bool made = ::mkdirat(fd, part.c_str(), 0777) == 0;
      // Something already there is opened under the same flags, so a link or a file of that name
      // is still refused.
      if (made || errno == EEXIST) {
        next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (made && next >= 0) made_.insert(here);
    }
    fresh = create && next >= 0 && made_.count(here) != 0;
    if (next < 0) {
      // The cause is taken first because fstatat below may change errno.
      cause = causeOf(errno);
      struct stat st {};
      if (::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        cause = linkText(destination_ + "/" + relative.substr(0, cut));
      }
      ::close(fd);
      return -1;
    }
    ::close(fd);
    fd = next;
    // The whole cache goes at once when full. fd stays good, because opened_ holds duplicates; if
    // a duplicate cannot be had, a later walk is merely longer.
    if (opened_.size() >= kOpenedDirectories) forgetOpened();
    if (const int kept = ::dup(fd); kept >= 0) opened_.emplace(here, kept);
    from = cut + 1;
  }
}

// Makes the missing directories on the way, then answers the host path when the name is free or
// held by a regular file. Attributes are left to a later call.
std::optional<std::string> TreeRestore::placeFile(const AttributeRow& row, std::string& cause) {
  const std::string relative = relativeOf(row);
  std::string last;
  bool borrowed = false;
  const int fd = openParent(relative, true, last, cause, &borrowed);
  const Descriptor parent(fd, !borrowed);
  if (parent.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(st.st_mode)) {
    // A link there is never written through, a directory never replaced.
    cause = S_ISLNK(st.st_mode) ? tx("un lien porte déjà ce nom")
                                : tx("un autre élément porte déjà ce nom");
    return std::nullopt;
  }
  // With "/" as destination a second slash is not added.
  return destination_ + (destination_.back() == '/' ? "" : "/") + relative;
}

// The source is left with -1 and no ownership, so the descriptor is closed once only.
TreeRestore::Slot::Slot(Slot&& other) noexcept
    : directory(std::exchange(other.directory, -1)),
      owned(std::exchange(other.owned, false)),
      name(std::move(other.name)),
      hostPath(std::move(other.hostPath)) {}

TreeRestore::Slot::~Slot() {
  if (owned && directory >= 0) ::close(directory);
}

// Unlike placeFile(), this does not look at what already has the name. A slot that does not own
// its directory shares the descriptor in opened_, so it must be used before another openParent()
// can empty the cache.
std::optional<TreeRestore::Slot> TreeRestore::slotOf(const AttributeRow& row, std::string& cause) {
  const std::string relative = relativeOf(row);
  Slot slot;
  bool borrowed = false;
  slot.directory = openParent(relative, true, slot.name, cause, &borrowed);
  if (slot.directory < 0) return std::nullopt;
  slot.owned = !borrowed;
  slot.hostPath = destination_ + (destination_.back() == '/' ? "" : "/") + relative;
  return slot;
}

// The name wins over the number: an owner recorded as 1000 whose name is 1005 here gets 1005.
unsigned TreeRestore::userOf(const AttributeRow& row) {
  if (!row.owner.empty()) {
    if (const auto known = users_.find(row.owner); known != users_.end()) {
      return known->second == kUnknown ? row.uid : known->second;
    }
    // Noted as unknown before the lookup, so a name that fails is not asked for again; each row
    // with it falls back on its own number.
    users_[row.owner] = kUnknown;
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwnam_r(row.owner.c_str(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
      users_[row.owner] = found->pw_uid;
      return found->pw_uid;
    }
  }
  return row.uid;
}

unsigned TreeRestore::groupOf(const AttributeRow& row) {
  if (!row.group.empty()) {
    if (const auto known = groups_.find(row.group); known != groups_.end()) {
      return known->second == kUnknown ? row.gid : known->second;
    }
    groups_[row.group] = kUnknown;
    struct group gr {};
    struct group* found = nullptr;
    // The buffer is larger than for a user because a group's entry also lists its members.
    std::vector<char> buffer(16384);
    if (::getgrnam_r(row.group.c_str(), &gr, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
      groups_[row.group] = found->gr_gid;
      return found->gr_gid;
    }
  }
  return row.gid;
}

// known is what the item's status was just before, and lets calls that would change nothing be
// skipped; when null, everything is set. Each failure is noted separately and the following steps
// are still tried.
void TreeRestore::apply(int directory, const std::string& name, const AttributeRow& row, bool link,
                        const struct stat* known) {
  // The owner first: giving a file away clears its set-user and set-group bits.
  bool given = false;
  if (asRoot_) {
    const unsigned user = userOf(row);
    const unsigned group = groupOf(row);
    if (known == nullptr || known->st_uid != user || known->st_gid != group) {
      given = true;
      if (::fchownat(directory, name.c_str(), user, group, AT_SYMLINK_NOFOLLOW) != 0) {
        problem(row, fillIn(tx("propriétaire : %1"), causeOf(errno)));
      }
    }
  }
  // After a change of owner the mode in known may be out of date, so it is set again even if it
  // looked equal. A link is left out because fchmodat with no flags would change its target.
  if (!link && (given || known == nullptr || (known->st_mode & 07777) != row.mode) &&
      ::fchmodat(directory, name.c_str(), row.mode, 0) != 0) {
    problem(row, fillIn(tx("droits : %1"), causeOf(errno)));
  }
  // utimensat takes the access time first, then the modification time.
  const struct timespec times[2] = {
      {static_cast<time_t>(row.atimeSeconds), static_cast<long>(row.atimeNanoseconds)},
      {static_cast<time_t>(row.mtimeSeconds), static_cast<long>(row.mtimeNanoseconds)}};
  if (::utimensat(directory, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    problem(row, fillIn(tx("dates : %1"), causeOf(errno)));
  }
}

// Meant for a file whose content is complete: a write after this would move the modification time
// again.
void TreeRestore::applyToOpen(int fd, const AttributeRow& row) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem(row, "droits : " + causeOf(errno));
    return;
  }
  // As apply() does, by the descriptor: no path is looked up again.
  bool given = false;
  if (asRoot_) {
    const unsigned user = userOf(row);
    const unsigned group = groupOf(row);
    if (st.st_uid != user || st.st_gid != group) {
      given = true;
      if (::fchown(fd, user, group) != 0) problem(row, "propriétaire : " + causeOf(errno));
    }
  }
  if ((given || (st.st_mode & 07777) != row.mode) && ::fchmod(fd, row.mode) != 0) {
    problem(row, "droits : " + causeOf(errno));
  }
  const struct timespec times[2] = {
      {static_cast<time_t>(row.atimeSeconds), static_cast<long>(row.atimeNanoseconds)},
      {static_cast<time_t>(row.mtimeSeconds), static_cast<long>(row.mtimeNanoseconds)}};
  if (::futimens(fd, times) != 0) problem(row, "dates : " + causeOf(errno));
}

// With applied true the attributes are already set and only the place is recorded. If the file
// cannot be found again it is not recorded, and hard links to it are then reported as lacking
// their first file.
void TreeRestore::fileWritten(const AttributeRow& row, std::size_t index, bool applied) {
  const std::string relative = relativeOf(row);
  if (applied) {
    placed_[index] = relative;
    return;
  }
  std::string last;
  std::string cause;
  bool borrowed = false;
  // Nothing is created here: a parent that has gone since the file was written is a problem to
  // report.
  const int fd = openParent(relative, false, last, cause, &borrowed);
  const Descriptor parent(fd, !borrowed);
  if (parent.get() < 0) {
    problem(row, cause);
    return;
  }
  struct stat st {};
  if (::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    problem(row, tx("le fichier restauré n'est plus là"));
    return;
  }
  apply(parent.get(), last, row, false, &st);
  placed_[index] = relative;
}

namespace {

// What the set makes replaces a file or link of that name, never a directory.
void clearName(int dir, const char* name) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
    ::unlinkat(dir, name, 0);
  }
}

// make() makes name in dir; when the name is taken, what has it is cleared and make() tried
// once more (so that nothing is looked for where the name is free).
template <typename Make>
int makeReplacing(int dir, const char* name, Make make) {
  // When a directory holds the name, clearName() leaves it, the second try fails with EEXIST again
  // and the caller reports that.
  const int made = make();
  if (made == 0 || errno != EEXIST) return made;
  clearName(dir, name);
  return make();
}

}  // namespace

void TreeRestore::makeHardLink(const AttributeRow& row, int dir, const char* name) {
  // linkRow is the index under which fileWritten() recorded the first name, so that file must have
  // been restored in this run.
  const auto first = placed_.find(row.linkRow);
  if (first == placed_.end()) {
    problem(row, tx("le fichier dont il est un autre nom n'a pas été restauré"));
    return;
  }
  std::string firstLast;
  std::string cause;
  const Descriptor firstParent(openParent(first->second, false, firstLast, cause));
  if (firstParent.get() < 0) {
    problem(row, cause);
    return;
  }
  if (makeReplacing(dir, name, [&] {
        return ::linkat(firstParent.get(), firstLast.c_str(), dir, name, 0);
      }) != 0) {
    problem(row, causeOf(errno));
  }
}

void TreeRestore::makeOne(const std::vector<AttributeRow>& rows, std::size_t index) {
  const AttributeRow& row = rows[index];
  // Without the tree every item goes straight into the destination, so directories have no place
  // there.
  if (row.kind == AttributeRow::Kind::Directory && !tree_) return;
  const std::string relative = relativeOf(row);
  // A directory made on the way to a file is there: its mode and times come in finish().
  if (row.kind == AttributeRow::Kind::Directory && made_.count(relative) != 0) return;
  std::string last;
  std::string cause;
  // An own descriptor is asked for, not a borrowed one: makeHardLink() calls openParent() again
  // while this one is in use, and that may empty opened_.
  const Descriptor parent(openParent(relative, true, last, cause));
  if (parent.get() < 0) {
    problem(row, cause);
    return;
  }
  const int dir = parent.get();
  const char* name = last.c_str();
  int made = 0;
  switch (row.kind) {
    case AttributeRow::Kind::Directory:
      made = ::mkdirat(dir, name, 0777);
      if (made == 0) made_.insert(relative);
      if (made != 0 && errno == EEXIST) {
        struct stat st {};
        const bool found = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (found && S_ISLNK(st.st_mode)) {
          problem(row, linkText(destination_ + "/" + relative));
          return;
        }
        // A directory that was already there counts as made, but stays out of made_ since it may
        // hold other things. errno is set again because fstatat may have changed it.
        made = found && S_ISDIR(st.st_mode) ? 0 : -1;
        errno = EEXIST;
      }
      break;
    case AttributeRow::Kind::Fifo:
      // Open to the owner alone until apply() gives the recorded mode.
      made = makeReplacing(dir, name, [&] { return ::mkfifoat(dir, name, 0600); });
      break;
    case AttributeRow::Kind::CharDevice:
    case AttributeRow::Kind::BlockDevice:
      if (!asRoot_) {
        problem(row, tx("un périphérique ne se restaure que par root"));
        return;
      }
      made = makeReplacing(dir, name, [&] {
        return ::mknodat(dir, name,
                         (row.kind == AttributeRow::Kind::CharDevice ? S_IFCHR : S_IFBLK) | 0600,
                         makedev(row.deviceMajor, row.deviceMinor));
      });
      break;
    case AttributeRow::Kind::HardLink:
      makeHardLink(row, dir, name);
      return;  // the first name carries the attributes
    case AttributeRow::Kind::Symlink:
      made =
          makeReplacing(dir, name, [&] { return ::symlinkat(row.linkTarget.c_str(), dir, name); });
      break;
    // Files have their content written and their attributes set through the other methods.
    case AttributeRow::Kind::File:
      return;
  }
  if (made != 0) {
    problem(row, causeOf(errno));
    return;
  }
  // A directory waits for finish(): items made in it later would change its modification time, and
  // its own mode could forbid making them.
  if (row.kind != AttributeRow::Kind::Directory) {
    apply(dir, last, row, row.kind == AttributeRow::Kind::Symlink);
  }
}

// Handles the rows listed in wanted_, in three passes: all but symbolic links, then those links,
// then the directories' attributes.
void TreeRestore::finish(const std::vector<AttributeRow>& rows) {
  std::vector<std::size_t> directories;
  std::vector<std::size_t> links;
  for (const std::size_t index : wanted_) {
    if (index >= rows.size()) continue;
    const AttributeRow& row = rows[index];
    // Links wait so that no other item of this run meets one just made on its path.
    if (row.kind == AttributeRow::Kind::Symlink) {
      links.push_back(index);
      continue;
    }
    makeOne(rows, index);
    if (row.kind == AttributeRow::Kind::Directory && tree_) directories.push_back(index);
  }
  for (const std::size_t index : links) makeOne(rows, index);
  // Deepest first: "a/b" counts one slash and comes before "a" with none. Were "a" done first, its
  // recorded mode could bar the way to "a/b".
  std::stable_sort(directories.begin(), directories.end(), [&](std::size_t a, std::size_t b) {
    return depth(rows[a].path) > depth(rows[b].path);
  });
  for (const std::size_t index : directories) {
    const AttributeRow& row = rows[index];
    std::string last;
    std::string cause;
    const Descriptor parent(openParent(row.path, false, last, cause));
    if (parent.get() < 0) continue;  // told when it was made
    struct stat st {};
    // The item is looked at again, and attributes meant for a directory are not put on anything
    // else that has the name.
    if (::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode)) {
      continue;
    }
    apply(parent.get(), last, row, false, &st);
  }
  wanted_.clear();
  // A later run must not take these directories for fresh ones, since they may have been filled by
  // then.
  made_.clear();
}

}  // namespace pavek
