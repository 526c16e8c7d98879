/*
 * Turns the DOS destination of a restore into a host path and handles the folders an entry needs
 * below it. componentsOf splits an entry name into parts, which passesThroughLink walks to look
 * for a symbolic link and makeDirectories walks to create folders. Both walks read and fill the
 * same set of full host paths known to be directories, so whoever changes the disk in between must
 * have that set forgotten.
 */
#include "engine/restore_destination.h"

#include "platform/dos_path.h"
#include "platform/file_services.h"

namespace pavek {

void RestoreDestination::forget() {
  knownDirectories_.clear();
  rootDos_.clear();
  rootHost_.clear();
}

// ".." is kept as a part and not resolved: "a\.\..\b\" gives a, .., b.
std::vector<std::string> RestoreDestination::componentsOf(std::string_view relative) {
  std::vector<std::string> parts;
  while (!relative.empty()) {
    const std::size_t cut = relative.find('\\');
    const std::string_view part = relative.substr(0, cut);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    relative = cut == std::string_view::npos ? std::string_view{} : relative.substr(cut + 1);
  }
  return parts;
}

std::optional<std::string> RestoreDestination::root(std::string_view destinationDirectory) {
  if (destinationDirectory != rootDos_ || rootHost_.empty()) {
    // The destination exists: it is matched back ignoring case. What lies below it is
    // created with the exact names of the entry.
    std::string_view dos = destinationDirectory;
    while (dos.size() > 3 && dos.back() == '\\') dos.remove_suffix(1);
    // The trimming above leaves "C:\" its backslash, because "C:" alone means the current
    // directory of that drive.
    auto host = DosPath::toHost(dos);
    if (!host) return std::nullopt;
    while (host->size() > 1 && host->back() == '/') host->pop_back();
    // Stored untrimmed, since the next call compares its argument as given.
    rootDos_ = std::string(destinationDirectory);
    rootHost_ = std::move(*host);
  }
  return rootHost_;
}

bool RestoreDestination::passesThroughLink(const std::string& root,
                                           const std::vector<std::string>& parts, std::size_t count,
                                           std::string* link) {
  std::string path = root;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    const std::string& part = parts[i];
    path += path == "/" ? part : "/" + part;
    // Holds for another root too: the keys are full host paths.
    if (knownDirectories_.count(path) != 0) continue;
    const auto info = entryInfo(path);
    if (!info) return false;  // nothing below a missing entry can exist
    if (info->link) {
      if (link != nullptr) *link = path;
      return true;
    }
    if (info->directory) knownDirectories_.insert(path);
  }
  return false;
}

void RestoreDestination::makeDirectories(const std::string& root,
                                         const std::vector<std::string>& parts, std::size_t count) {
  std::string path = root;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    path += path == "/" ? parts[i] : "/" + parts[i];
    if (knownDirectories_.count(path) != 0) continue;
    if (ensureDirectory(path)) knownDirectories_.insert(path);
  }
}

}  // namespace pavek
