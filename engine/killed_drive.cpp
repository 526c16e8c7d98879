#include "engine/killed_drive.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/set_format.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/shelf_drive.h"
#include "platform/unique_fd.h"

namespace pavek {

namespace {

namespace fs = std::filesystem;

// A volume of the set numbered above every recorded one, carrying the set's identifier or
// not even a whole one.
bool unrecordedVolume(const UnfinishedSet& set, const fs::path& file, std::uint16_t highest) {
  const std::string name = DosPath::toLower(file.filename().string());
  const std::string stem = DosPath::toLower(set.archiveName) + ".";
  if (name.size() != stem.size() + 3 || name.compare(0, stem.size(), stem) != 0) return false;
  const std::string digits = name.substr(stem.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (std::stoi(digits) <= highest) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  FileHandle in = FileHandle::open(file.string(), "rb");
  std::uint8_t id[kSetIdentifierSize];
  const std::size_t got = in ? in.read(id, sizeof id) : 0;
  // Killed before its identifier was written, it holds less than one: nothing at all.
  return in && (got < sizeof id || unpackU16(id) == set.setIdentifier);
}

}  // namespace

void clearKilledDrives(const UnfinishedSet& set, const std::string& folder) {
  std::uint16_t highest = 0;
  std::set<fs::path> drives;
  for (const auto& [number, path] : set.volumes) {
    highest = std::max(highest, number);
    const fs::path drive = fs::path(path).parent_path();
    if (drive.parent_path() == fs::path(folder) &&
        drive.filename().string().rfind(kShelfStagingPrefix, 0) == 0) {
      drives.insert(drive);
    }
  }
  for (const fs::path& drive : drives) {
    const UniqueFd held(::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A run that still holds its drive is not the killed one.
    if (!held || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::error_code ec;
    for (auto it = fs::directory_iterator(drive, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      if (unrecordedVolume(set, it->path(), highest)) {
        std::error_code removed;
        fs::remove(it->path(), removed);
      }
    }
    fs::remove(drive, ec);  // only when empty
  }
}

}  // namespace pavek
