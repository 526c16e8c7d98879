#include "platform/pinned_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drive_table.h"

namespace pavek {

namespace {

constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW;

// The components after "d:\", or nothing when one of them cannot name an entry of its own.
std::optional<std::vector<std::string>> components(std::string_view dosPath) {
  std::vector<std::string> parts;
  std::string_view rest = dosPath.substr(3);
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      return std::nullopt;
    }
    parts.emplace_back(part);
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
    if (rest.empty()) return std::nullopt;  // a final backslash names no entry
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// The name stored in directory for name: itself when it is there, else the smallest in byte
// order that matches ignoring case, else name as written.
std::string storedName(int directory, const std::string& name) {
  struct stat st {};
  if (::fstatat(directory, name.c_str(), &st, kNoFollow) == 0) return name;
  UniqueFd readable(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return name;
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(readable.get()), &::closedir);
  if (!d) return name;
  readable.release();  // the stream owns it now
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view stored = e->d_name;
    if (stored == "." || stored == "..") continue;
    if (DosPath::equalsIgnoringCase(stored, name) && (!best || stored < *best))
      best = std::string(stored);
  }
  return best.value_or(name);
}

}  // namespace

std::optional<PinnedEntry> PinnedEntry::open(std::string_view dosPath) {
  if (!DosPath::isDosPath(dosPath) || dosPath.size() < 4) return std::nullopt;
  const std::optional<std::vector<std::string>> parts = components(dosPath);
  if (!parts) return std::nullopt;
  // Finds the medium of a removable drive again when it changed since the drive was last used.
  const char letter = DosPath::driveLetter(dosPath);
  if (!DosPath::toHost(std::string(1, letter) + ":\\")) return std::nullopt;
  const Drive* drive = DriveTable::current().find(letter);
  if (drive == nullptr || drive->root.empty()) return std::nullopt;

  // The drive's root is the one place a link may stand: it is the folder the drive names.
  UniqueFd directory(::open(drive->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return std::nullopt;
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    const std::string name = storedName(directory.get(), (*parts)[i]);
    UniqueFd next(
        ::openat(directory.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::nullopt;
    struct stat st {};
    if (::fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    directory = std::move(next);
  }
  std::string last = storedName(directory.get(), parts->back());
  return PinnedEntry(std::move(directory), std::move(last));
}

bool PinnedEntry::exists() const {
  struct stat st {};
  return ::fstatat(directory_.get(), name_.c_str(), &st, kNoFollow) == 0;
}

bool PinnedEntry::isLink() const {
  struct stat st {};
  return ::fstatat(directory_.get(), name_.c_str(), &st, kNoFollow) == 0 && S_ISLNK(st.st_mode);
}

bool PinnedEntry::makeWritable() {
  // The entry itself, held open: a link swapped in after the look is not followed.
  const UniqueFd entry(::openat(directory_.get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return false;
  struct stat st {};
  bool ok = ::fstat(entry.get(), &st) == 0;
  if (ok && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    const mode_t mode = static_cast<mode_t>((st.st_mode & 07777) | S_IWUSR);
    const std::string self = "/proc/self/fd/" + std::to_string(entry.get());
    ok = ::chmod(self.c_str(), mode) == 0;
    if (!ok && errno == ENOENT) {
      // No /proc: by name, once the name is seen to be the same entry still.
      struct stat now {};
      ok = ::fstatat(directory_.get(), name_.c_str(), &now, kNoFollow) == 0 &&
           now.st_ino == st.st_ino && now.st_dev == st.st_dev && !S_ISLNK(now.st_mode) &&
           ::fchmodat(directory_.get(), name_.c_str(), mode, 0) == 0;
    }
  }
  return ok;
}

bool PinnedEntry::removeDirectory() {
  struct stat st {};
  if (::fstatat(directory_.get(), name_.c_str(), &st, kNoFollow) != 0) return false;
  // Neither call follows a link: a directory put in the link's place after the look is not
  // removed by the first, and the second never removes what a link names.
  return ::unlinkat(directory_.get(), name_.c_str(), S_ISLNK(st.st_mode) ? 0 : AT_REMOVEDIR) == 0;
}

int PinnedEntry::openDirectory() const {
  return ::openat(directory_.get(), name_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool PinnedEntry::deleteFile() {
  struct stat st {};
  if (::fstatat(directory_.get(), name_.c_str(), &st, kNoFollow) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::unlinkat(directory_.get(), name_.c_str(), 0) == 0;  // a directory is never unlinked
}

}  // namespace pavek
