/*
 * Resolves directory changes as text first and checks the result on disk last. changeDirectory
 * collects components, starting from the stored directory when the path is relative, joins them
 * into one full DOS path and sends that to the host and back. Nothing is stored until these checks
 * pass, so a refused change leaves the old directory in place.
 */
#include "platform/current_directories.h"

#include <cctype>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"

namespace pavek {

CurrentDirectories& CurrentDirectories::instance() {
  static CurrentDirectories directories;
  return directories;
}

bool CurrentDirectories::setCurrentDrive(char letter) {
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (DriveTable::current().find(l) == nullptr) return false;
  drive_ = l;
  return true;
}

bool CurrentDirectories::changeDirectory(std::string_view path) {
  char drive = drive_;
  std::string_view rest = path;
  std::vector<std::string> parts;
  if (DosPath::isDosPath(path)) {
    drive = DosPath::driveLetter(path);
    // Both "d:" and "d:\" leave nothing here, which means the root of d:. The current drive stays
    // as it is even when another one is named.
    rest = path.size() > 3 ? path.substr(3) : std::string_view{};
  } else if (!rest.empty() && rest.front() == '\\') {
    rest.remove_prefix(1);
  } else {
    const std::string current = currentDirectory(drive);
    std::string_view c = current;
    while (!c.empty()) {
      const auto cut = c.find('\\');
      parts.emplace_back(c.substr(0, cut));
      c = cut == std::string_view::npos ? std::string_view{} : c.substr(cut + 1);
    }
  }
  if (DriveTable::current().find(drive) == nullptr) return false;
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing above the root refuses the whole change, whereas DosPath would stay at the root.
      if (parts.empty()) return false;
      parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  std::string dos = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dos += '\\';
    dos += parts[i];
  }
  auto host = DosPath::toHost(dos);
  if (!host || !isDirectory(dos)) return false;
  auto stored = DosPath::fromHost(*host);  // the names as the disk stores them
  // fromHost picks the drive with the longest matching root. With c: at /data and d: at /data/d,
  // "c:\d" comes back as "d:\" and is refused.
  if (!stored || (*stored)[0] != drive) return false;
  // Drops the "c:\" part: "c:\Docs\Sub" is kept as "Docs\Sub".
  directories_[drive] = stored->substr(3);
  return true;
}

std::string CurrentDirectories::currentDirectory(char letter) const {
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  auto it = directories_.find(l);
  return it == directories_.end() ? std::string{} : it->second;
}

void CurrentDirectories::reset() {
  drive_ = 'a';
  directories_.clear();
}

}  // namespace pavek
