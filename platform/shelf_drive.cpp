/*
 * Plays a removable drive with ordinary folders, in one of two layouts. With OneFolder, locate
 * hands out a locked staging folder, and takeOut moves its files up into the shelf folder when a
 * fresh disk is wanted or the drive is destroyed. Otherwise each disk is a numbered folder and
 * current_ names the one in the drive; locate changes it by making a new disk or picking one that
 * holds the wanted volume, and a state file keeps the choice for the next run. locate answers
 * nothing unless the constructor has set ok_.
 */
#include "platform/shelf_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pavek {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDiskPrefix = "disk-";
constexpr std::string_view kStagingPrefix = kShelfStagingPrefix;
constexpr const char* kInDriveFile = ".in-drive";

// "disk-007" -> 7; 0 for any other name.
unsigned diskNumber(std::string_view name) {
  if (name.substr(0, kDiskPrefix.size()) != kDiskPrefix) return 0;
  const std::string_view digits = name.substr(kDiskPrefix.size());
  // Nine digits at most keep the value within 32 bits, with room for newDisk to count on from it.
  // disk-000 yields 0 and so is no disk.
  if (digits.empty() || digits.size() > 9) return 0;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

std::string diskName(unsigned number) {
  char text[16];
  // The width is a minimum: 7 gives disk-007 and 1000 gives disk-1000, which is why disks sorts by
  // number and not by text.
  std::snprintf(text, sizeof text, "%03u", number);
  return std::string(kDiskPrefix) + text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool holds(const std::string& folder, std::string_view fileName) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (sameIgnoringCase(entry.path().filename().string(), fileName)) return true;
  }
  return false;
}

// A file that can be the last volume of a set: an extension of three characters that begins
// with digits of a value other than 0.
bool holdsVolume(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::size_t dot = name.rfind('.');
    // Counted with its dot the extension takes 4 characters: in SET.012 the dot is at 3, 7 - 3 =
    // 4, and the digits give 12. An extension 02x counts as 2, x01 as 0.
    if (dot == std::string::npos || name.size() - dot != 4) continue;
    unsigned value = 0;
    for (char c : std::string_view(name).substr(dot + 1)) {
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value != 0 && entry.is_regular_file(ec)) return true;
  }
  return false;
}

bool isRealDirectory(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ShelfDrive::ShelfDrive(std::string folder, ShelfLayout layout)
    : folder_(std::move(folder)), layout_(layout) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // A link is refused here. lstat would follow one on a path ending in a slash, so the trimming
  // has to come first.
  if (!isRealDirectory(folder_)) return;
  if (layout_ == ShelfLayout::OneFolder) {
    removeStaleDrives();
    std::string name = folder_ + "/" + std::string(kStagingPrefix) + "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return;
    // The lock lives as long as this descriptor and marks the folder as in use to
    // removeStaleDrives in other runs.
    stagingLock_.reset(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!stagingLock_ || ::flock(stagingLock_.get(), LOCK_EX | LOCK_NB) != 0) {
      stagingLock_.reset();
      fs::remove(name, ec);
      return;
    }
    staging_ = name;
    ok_ = true;
    return;
  }
  std::ifstream in(folder_ + "/" + kInDriveFile);
  std::string name;
  // diskNumber also vets the stored text: a name with a slash or other stray characters gives 0,
  // and the highest numbered disk is taken instead.
  if (in && std::getline(in, name) && diskNumber(name) != 0 &&
      isRealDirectory(folder_ + "/" + name)) {
    current_ = name;
  } else if (auto all = disks(); !all.empty()) {
    current_ = fs::path(all.back()).filename().string();
  }
  ok_ = true;
}

ShelfDrive::~ShelfDrive() {
  if (layout_ != ShelfLayout::OneFolder || staging_.empty()) return;
  takeOut();
  std::error_code ec;
  fs::remove(staging_, ec);  // only when empty: a file that could not be moved stays
  stagingLock_.reset();
}

void ShelfDrive::removeStaleDrives() const {
  // The drive of a run that was killed is a folder nobody holds locked any more. Only an empty
  // one goes: a volume in it is the last one of that run, which recover still needs.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.substr(0, kStagingPrefix.size()) != kStagingPrefix) continue;
    if (!isRealDirectory(entry.path())) continue;
    const UniqueFd fd(
        ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) continue;
    // Fails at once when a live run holds the lock; a lock taken here goes when fd is closed.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      std::error_code removed;
      fs::remove(entry.path(), removed);  // only when empty
    }
  }
}

std::vector<std::string> ShelfDrive::disks() const {
  std::vector<std::pair<unsigned, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (const unsigned n = diskNumber(name); n != 0 && isRealDirectory(entry.path())) {
      found.emplace_back(n, entry.path().string());
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

std::string ShelfDrive::inDrive() const {
  if (layout_ == ShelfLayout::OneFolder) return staging_;
  return current_.empty() ? std::string() : folder_ + "/" + current_;
}

bool ShelfDrive::takeOut() {
  if (layout_ != ShelfLayout::OneFolder || staging_.empty()) return true;
  bool moved = true;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(staging_, ec)) {
    // Each move has its own error code, so one file that cannot go does not stop the others; the
    // result is false if one stayed behind.
    std::error_code move;
    fs::rename(entry.path(), fs::path(folder_) / entry.path().filename(), move);
    moved = moved && !move;
  }
  return moved && !ec;
}

void ShelfDrive::putInDrive(const std::string& diskName) {
  if (diskName == current_) return;
  current_ = diskName;
  const std::string state = folder_ + "/" + kInDriveFile;
  const std::string temporary = state + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << diskName << '\n';
  }
  std::error_code ec;
  fs::rename(temporary, state, ec);
}

std::string ShelfDrive::newDisk() {
  unsigned highest = 0;
  for (const auto& d : disks()) {
    highest = std::max(highest, diskNumber(fs::path(d).filename().string()));
  }
  // Counts on from the highest number, so gaps are not refilled: 001 and 004 lead to 005. mkdir
  // fails on a name already taken, and the loop then tries the next, up to 999 names.
  for (unsigned n = highest + 1; n < highest + 1000; ++n) {
    const std::string name = diskName(n);
    if (::mkdir((folder_ + "/" + name).c_str(), 0777) == 0) return name;
  }
  return {};
}

std::string ShelfDrive::pickForReading(const DiskWanted& wanted) {
  const bool repeated = wanted.volume == lastVolume_ && wanted.volumeFile == lastFile_;
  lastVolume_ = wanted.volume;
  lastFile_ = wanted.volumeFile;
  auto fits = [&](const std::string& folder) {
    return wanted.volumeFile.empty() ? holdsVolume(folder) : holds(folder, wanted.volumeFile);
  };
  if (!repeated && !current_.empty() && fits(folder_ + "/" + current_)) return current_;
  // Newest first; asked again for the same volume (the disk offered was another set's), the
  // next disk that holds such a file.
  std::vector<std::string> candidates;
  auto all = disks();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (fits(*it)) candidates.push_back(fs::path(*it).filename().string());
  }
  if (candidates.empty()) return current_;
  auto here = std::find(candidates.begin(), candidates.end(), current_);
  // Say disks 1, 2 and 3 all hold the file and 3 is in the drive: repeated requests move on to 2,
  // then 1, then back to 3.
  if (here == candidates.end() || !repeated) return candidates.front();
  ++here;
  return here == candidates.end() ? candidates.front() : *here;
}

std::string ShelfDrive::locate(const DiskWanted& wanted) {
  if (!ok_) return {};
  if (layout_ == ShelfLayout::OneFolder) {
    if (wanted.fresh) takeOut();
    return staging_;
  }
  std::string disk = current_;
  if (wanted.fresh) {
    disk = newDisk();
    // Forgetting the last request makes the next one for reading a first request, which the disk
    // in the drive may answer.
    lastVolume_ = DiskWanted::kAsItIs;
    lastFile_.clear();
  } else if (wanted.volume != DiskWanted::kAsItIs) {
    disk = pickForReading(wanted);
  }
  if (disk.empty() || !isRealDirectory(folder_ + "/" + disk)) {
    // When the disk in the drive has vanished, a request to take it as it is gets nothing rather
    // than an empty new disk.
    if (wanted.volume == DiskWanted::kAsItIs && !current_.empty()) return {};
    disk = newDisk();  // an empty shelf: its first disk
  }
  if (disk.empty()) return {};
  putInDrive(disk);
  return folder_ + "/" + disk;
}

}  // namespace pavek
