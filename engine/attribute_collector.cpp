/*
 * Builds the attribute table of a backup, item by item, and tells the caller whether an item's
 * contents must be stored as well. plan() locates the item, reads its status and adds its row at
 * once, except for a regular file with data to store: that row goes back to the caller, who passes
 * it to fileStored() with its entry number. fileStored() relies on the device, inode and link
 * count left by the latest plan(), so it has to come before another file is planned. Open
 * directories are kept in held_ between items, so that neighbours are reached by name alone.
 */
#include "engine/attribute_collector.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_path.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

void takeTimes(const struct stat& st, AttributeRow& row) {
  // Only permission, setuid, setgid and sticky bits are kept: 0100644 becomes 0644. The file type
  // travels in row.kind.
  row.mode = static_cast<std::uint16_t>(st.st_mode & 07777);
  row.uid = static_cast<std::uint32_t>(st.st_uid);
  row.gid = static_cast<std::uint32_t>(st.st_gid);
  row.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  row.mtimeNanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  row.atimeSeconds = static_cast<std::int64_t>(st.st_atim.tv_sec);
  row.atimeNanoseconds = static_cast<std::uint32_t>(st.st_atim.tv_nsec);
  row.changeTime = AttributeRow::Time{static_cast<std::int64_t>(st.st_ctim.tv_sec),
                                      static_cast<std::uint32_t>(st.st_ctim.tv_nsec)};
}

// The target of the link name in directory (AT_FDCWD: name is a whole path).
std::optional<std::string> linkTarget(int directory, const std::string& name, std::size_t size) {
  // readlinkat neither ends the text with a zero nor reports truncation, so a full buffer may hold
  // a cut target. The extra byte lets a target of exactly the expected size pass first time; the
  // floor of 64 serves links whose reported size is 0.
  std::vector<char> buffer(std::max<std::size_t>(size, 64) + 1);
  for (;;) {
    const ssize_t n = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    // A full buffer of this size already proves the target longer than kMaxPath, so growing it
    // further is pointless.
    if (buffer.size() > AttributeTable::kMaxPath + 1) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// Swaps the two separators in one pass, because a slash in a DOS name stands for a backslash in
// the host name: "dir\a/b" becomes "dir/a\b".
std::string AttributeCollector::rowPath(std::string_view entryName) {
  std::string path(entryName);
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    } else if (c == '/') {
      c = '\\';
    }
  }
  return path;
}

// Each uid is looked up once. A failed lookup, an unknown user or a name over kMaxUserName is
// remembered as an empty name, and the row still carries the number.
const std::string& AttributeCollector::userName(std::uint32_t uid) {
  auto [it, added] = users_.try_emplace(uid);
  if (added) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        std::strlen(found->pw_name) <= AttributeTable::kMaxUserName) {
      it->second = found->pw_name;
    }
  }
  return it->second;
}

const std::string& AttributeCollector::groupName(std::uint32_t gid) {
  auto [it, added] = groups_.try_emplace(gid);
  if (added) {
    struct group gr {};
    struct group* found = nullptr;
    // Larger than the buffer for users, since a group's record includes its member list; a record
    // that does not fit leaves the name empty.
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        std::strlen(found->gr_name) <= AttributeTable::kMaxUserName) {
      it->second = found->gr_name;
    }
  }
  return it->second;
}

bool AttributeCollector::directoryStatus(std::string_view dosPath, struct stat& st) {
  // A directory held open has its status read from there.
  for (const Held& held : held_) {
    // An inexact descriptor may have been opened through a link and would show the target's
    // status, so such a directory is looked up by path instead.
    if (held.exact && held.fd && held.dos == dosPath) return ::fstat(held.fd.get(), &st) == 0;
  }
  // As written first, which is one look where the path is exact (the walk's own names).
  return DosPath::lookAt(dosPath,
                         [&](const std::string& host) { return ::lstat(host.c_str(), &st) == 0; });
}

// Adds rows for the directories leading to an item, outermost first, and for the item too when
// itself is set. For "a\b\f" the names tried are "a", then "a\b", and "a\b\f" only with itself.
void AttributeCollector::addDirectories(std::string_view dosPath, std::string_view entryName,
                                        bool itself, const struct stat* itemStatus) {
  // The entry name is the DOS path less its drive ("c:\"), so a prefix of one is a prefix of
  // the other.
  const std::size_t drive = dosPath.size() - entryName.size();
  // Items of one directory follow each other: its directories were seen with the first.
  const std::size_t own = entryName.rfind('\\');
  const std::string_view above =
      own == std::string_view::npos ? std::string_view() : entryName.substr(0, own);
  // Merely a shortcut, as directories_ already prevents duplicates. It must not apply with itself
  // set, or the item's own row would be missed.
  if (!itself && above == lastAbove_) return;
  if (!itself) lastAbove_ = std::string(above);
  std::size_t from = 0;
  for (;;) {
    const std::size_t cut = entryName.find('\\', from);
    std::string_view name;
    if (cut == std::string_view::npos) {
      if (!itself || entryName.empty()) return;
      name = entryName;
    } else {
      name = entryName.substr(0, cut);
    }
    if (!name.empty()) {
      std::string path = rowPath(name);
      if (directories_.count(path) == 0) {
        // Recorded before the status is read, so a path that fails or is no directory is not tried
        // again for later items.
        directories_.insert(path);
        struct stat st {};
        // The caller's status describes the item alone, so it serves only the last name. The
        // others are read by path: with "c:\a\b\f" and "a\b\f", drive is 3 and "a\b" gives
        // "c:\a\b".
        const bool seen = cut == std::string_view::npos && itemStatus != nullptr
                              ? (st = *itemStatus, true)
                              : directoryStatus(dosPath.substr(0, drive + name.size()), st);
        // A link to a directory fails this test, as its own status is read, and gets no directory
        // row.
        if (seen && S_ISDIR(st.st_mode)) {
          AttributeRow row;
          row.kind = AttributeRow::Kind::Directory;
          takeTimes(st, row);
          row.owner = userName(row.uid);
          row.group = groupName(row.gid);
          row.path = std::move(path);
          add(std::move(row));
        }
      }
    }
    if (cut == std::string_view::npos) return;
    from = cut + 1;
  }
}

// Leaves in own_ and at a pair fit for fstatat: a bare name with its directory's descriptor, or a
// whole host path with AT_FDCWD. False means no host path was found.
bool AttributeCollector::hostOf(std::string_view item, int& at) {
  at = AT_FDCWD;
  // The item's own name is exact (the scan gave it); only its directory is looked up, so that
  // nothing follows a link at the item itself, which would change the link's access time.
  const std::size_t cut = item.rfind('\\');
  if (cut != std::string_view::npos && cut + 1 < item.size() && item.size() > 3) {
    own_.assign(item.substr(cut + 1));
    std::replace(own_.begin(), own_.end(), '/', '\\');
    // For "c:\f" cut is 2 and the parent is "c:\"; for "c:\a\f" cut is 4 and the parent is "c:\a".
    const std::size_t parentLength = cut == 2 ? 3 : cut;  // "c:\\" keeps its backslash
    const std::string_view parentDos = item.substr(0, parentLength);
    // Items of one directory follow each other: it is looked up and opened once, and each
    // item is looked at by its own name in it, no whole path walked again.
    if (held_.empty() || held_.back().dos != parentDos || held_.back().host.empty()) {
      // A directory whose host path was not found is held with an empty host, so the lookup is
      // repeated for the next item.
      openParent(parentDos);
    }
    const Held& parent = held_.back();
    if (parent.fd) {
      at = parent.fd.get();
      return true;
    }
    if (!parent.host.empty()) {
      own_ = parent.host + (parent.host.back() == '/' ? "" : "/") + own_;
      return true;
    }
    return false;
  }
  const auto host = DosPath::toHost(item);
  if (host) own_ = *host;
  return host.has_value();
}

// Makes parentDos the last element of held_, a stack in which each directory lies inside the one
// before. Going from "c:\a\b" to "c:\a\c" with "c:\a" held drops only the first and opens "c" from
// there.
void AttributeCollector::openParent(std::string_view parentDos) {
  // The nearest directory held that is parentDos or holds it; those below it are left.
  while (!held_.empty()) {
    const Held& held = held_.back();
    const std::string_view dos = held.dos;
    // The separator test keeps "c:\ab" from counting as inside "c:\a".
    const bool inside = parentDos.size() > dos.size() && parentDos.starts_with(dos) &&
                        (dos.back() == '\\' || parentDos[dos.size()] == '\\');
    if (held.fd && held.exact && (inside || parentDos == dos)) break;
    held_.pop_back();
  }
  // Down from there one name at a time, never through a link.
  if (!held_.empty()) {
    // Start of the next name: 3 after "c:\", but 5 after "c:\a", whose separator must be skipped.
    std::size_t from = held_.back().dos.size() + (held_.back().dos.back() == '\\' ? 0 : 1);
    while (held_.back().dos.size() < parentDos.size()) {
      const std::size_t cut = std::min(parentDos.find('\\', from), parentDos.size());
      std::string name(parentDos.substr(from, cut - from));
      std::replace(name.begin(), name.end(), '/', '\\');
      // These names would not lead one level down, so the stack would no longer match the paths;
      // the lookup by whole path takes over.
      if (name.empty() || name == "." || name == "..") break;
      // O_PATH needs no read permission on the directory, and O_NOFOLLOW with O_DIRECTORY makes a
      // link fail here rather than be followed.
      UniqueFd fd(::openat(held_.back().fd.get(), name.c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd) break;
      const std::string& above = held_.back().host;
      std::string host = above + (above.back() == '/' ? "" : "/") + name;
      held_.push_back(
          {std::string(parentDos.substr(0, cut)), std::move(host), std::move(fd), true});
      from = cut + 1;
    }
    if (held_.back().dos == parentDos) return;
  }
  // Else by its whole path: without following a link at its last name where it can be, so
  // that the status of what is open is the directory's own.
  held_.clear();
  Held parent;
  parent.dos = std::string(parentDos);
  DosPath::lookAt(parentDos, [&](const std::string& path) {
    parent.fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (parent.fd) parent.host = path;
    return static_cast<bool>(parent.fd);
  });
  parent.exact = static_cast<bool>(parent.fd);
  // Here a link at the last name may be followed. exact stays false, so the descriptor serves to
  // reach items but not to give the directory's status or to open directories below it.
  if (!parent.fd) {
    parent.host = DosPath::toHost(parentDos).value_or(std::string());
    if (!parent.host.empty()) {
      parent.fd.reset(::open(parent.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
  }
  // Pushed even when nothing could be opened, because hostOf() reads held_.back() straight
  // afterwards.
  held_.push_back(std::move(parent));
}

// Completes the row by file type. Links, pipes, devices and repeated hard links are added here
// with plan.what left as RowOnly; StoreData and Refused return without adding a row.
void AttributeCollector::kindOf(const struct stat& st, int at, const std::string& host,
                                Plan& plan) {
  AttributeRow& row = plan.row;
  if (S_ISLNK(st.st_mode)) {
    const auto target = linkTarget(at, host, static_cast<std::size_t>(st.st_size));
    if (!target || target->size() > AttributeTable::kMaxPath) {
      plan.what = What::Refused;
      plan.cause = target ? tx("cible du lien de plus de 4096 octets") : std::strerror(errno);
      return;
    }
    row.kind = AttributeRow::Kind::Symlink;
    row.linkTarget = *target;
  } else if (S_ISFIFO(st.st_mode)) {
    row.kind = AttributeRow::Kind::Fifo;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    row.kind =
        S_ISCHR(st.st_mode) ? AttributeRow::Kind::CharDevice : AttributeRow::Kind::BlockDevice;
    row.deviceMajor = static_cast<std::uint32_t>(major(st.st_rdev));
    row.deviceMinor = static_cast<std::uint32_t>(minor(st.st_rdev));
  } else if (S_ISREG(st.st_mode)) {
    row.kind = AttributeRow::Kind::File;
    row.size = static_cast<std::uint64_t>(st.st_size);
    // Kept for fileStored(), which is given the row but not the status. Both device and inode are
    // needed, as inode numbers repeat across file systems.
    lastDevice_ = static_cast<std::uint64_t>(st.st_dev);
    lastInode_ = static_cast<std::uint64_t>(st.st_ino);
    lastLinks_ = static_cast<std::uint64_t>(st.st_nlink);
    if (st.st_nlink > 1) {
      const auto first = linked_.find({lastDevice_, lastInode_});
      // Only files that went through fileStored() are found here. The new row points to the first
      // one's row number and has size 0, since its data is already stored.
      if (first != linked_.end()) {
        row.kind = AttributeRow::Kind::HardLink;
        row.linkRow = first->second;
        row.size = 0;
        add(row);
        return;
      }
    }
    plan.what = What::StoreData;
    // st_blocks counts units of 512 bytes. A file of 1000000 bytes with 8 blocks occupies 4096 and
    // is sparse; one of 100 bytes with 8 blocks is not.
    plan.sparse = static_cast<std::uint64_t>(st.st_blocks) * 512 < row.size;
    return;
  } else {
    plan.what = What::Refused;
    plan.cause = S_ISSOCK(st.st_mode) ? tx("une socket ne se sauvegarde pas")
                                      : tx("type de fichier inconnu");
    return;
  }
  add(row);
}

AttributeCollector::Plan AttributeCollector::plan(std::string_view dosPath,
                                                  std::string_view entryName, bool tree,
                                                  const struct stat* known) {
  Plan plan;
  std::string_view name = entryName;
  while (!name.empty() && name.back() == '\\') name.remove_suffix(1);
  // Stops at three characters so that the root "c:\" keeps its backslash.
  std::string_view item = dosPath;
  while (item.size() > 3 && item.back() == '\\') item.remove_suffix(1);
  int at = AT_FDCWD;
  const bool host = known != nullptr || hostOf(item, at);
  // With a status supplied by the caller no lookup takes place, at stays AT_FDCWD and lastPlace()
  // has nothing to offer.
  ownAt_ = at;
  // Comes after hostOf(), whose freshly opened parent can then give its status by descriptor, and
  // before the item's own status, so the parents get their rows even if the item is absent.
  if (tree) addDirectories(item, name, false);
  struct stat st {};
  if (known != nullptr) {
    st = *known;
  } else if (!host || ::fstatat(at, own_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    plan.what = What::Absent;
    return plan;
  }
  AttributeRow& row = plan.row;
  row.path = rowPath(name);
  // Measured in bytes. Only the cause is filled in, and the item gets no row.
  if (row.path.size() > AttributeTable::kMaxPath) {
    plan.cause = tx("chemin de plus de 4096 octets");
    return plan;
  }
  takeTimes(st, row);
  row.owner = userName(row.uid);
  row.group = groupName(row.gid);
  plan.what = What::RowOnly;
  if (S_ISDIR(st.st_mode)) {
    // A directory item without the tree has no place of its own in the restore.
    if (tree) addDirectories(item, name, true, &st);
    return plan;
  }
  kindOf(st, at, own_, plan);
  return plan;
}

// The row is encoded once, and onRow_ receives the same bytes that join the table. rowCount_ rises
// last, so until then it is the zero-based number of this row.
void AttributeCollector::add(const AttributeRow& row) {
  row_.clear();
  AttributeTable::appendRow(row, row_);
  if (onRow_) onRow_(row_);
  table_.insert(table_.end(), row_.begin(), row_.end());
  ++rowCount_;
}

const std::vector<std::uint8_t>& AttributeCollector::tableBytes() {
  // The header was written with a count of 0; the true count is set at each call, so bytes taken
  // before further rows are added go out of date.
  AttributeTable::setRowCount(table_, rowCount_);
  return table_;
}

// The descriptor still belongs to held_, and a later plan() may close it, so the place has to be
// used before then.
std::optional<AttributeCollector::Place> AttributeCollector::lastPlace() const {
  if (ownAt_ == AT_FDCWD) return std::nullopt;
  return Place{ownAt_, own_};
}

AttributeCollector::AttributeCollector() {
  AttributeTable::appendHeader(0, table_);
}
AttributeCollector::~AttributeCollector() = default;

void AttributeCollector::fileStored(AttributeRow& row, std::uint32_t entry) {
  row.entry = entry;
  // Must precede add(), while rowCount_ is still the number this row will get. emplace keeps an
  // earlier entry, so later links go on pointing to the first stored file.
  if (lastLinks_ > 1) linked_.emplace(std::make_pair(lastDevice_, lastInode_), rowCount_);
  add(row);
}

}  // namespace pavek
