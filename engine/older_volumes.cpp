/*
 * Finds numbered volume files in a drive's root that do not belong to the set being written, names
 * them in a short text and deletes them. olderVolumes builds the list of full paths, and
 * olderVolumesText and removeVolumes both take that list, so what is announced can be exactly what
 * is removed.
 */
#include "engine/older_volumes.h"

#include <algorithm>

#include "engine/set_format.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// The volume number a root entry's name gives under stem ("pak."), 0 when it is none.
int volumeNumberOf(std::string_view name, std::string_view stem) {
  // Exactly three characters must follow the stem. "pak.000" comes out as 0 and so counts as no
  // volume, like a name that does not fit.
  if (name.size() != stem.size() + 3) return 0;
  if (DosPath::toLower(name.substr(0, stem.size())) != DosPath::toLower(stem)) return 0;
  int number = 0;
  for (const char c : name.substr(stem.size())) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool beginsWith(const std::string& path, std::uint16_t setIdentifier) {
  FileHandle file = FileHandle::open(path, "rb");
  std::uint8_t id[kSetIdentifierSize];
  return file.read(id, sizeof id) == sizeof id && unpackU16(id) == setIdentifier;
}

}  // namespace

std::vector<std::string> olderVolumes(std::string_view basePath,
                                      std::optional<std::uint16_t> setIdentifier, int before) {
  std::vector<std::string> found;
  // The root "a:\" takes three characters, so a shorter path than four leaves no stem to look for.
  if (basePath.size() < 4) return found;
  const std::string root(basePath.substr(0, 3));  // "a:\"
  const std::string_view stem = basePath.substr(3);
  std::vector<DirEntry> entries;
  if (!listDirectory(root + "*.*", 0, entries)) return found;
  for (const DirEntry& e : entries) {
    const int number = volumeNumberOf(e.name, stem);
    if (number == 0) continue;
    const std::string path = root + e.name;
    if (isSymbolicLink(path)) continue;
    // With before = 3, pak.002 is opened and left out if it bears the identifier, while pak.003 is
    // listed without being opened.
    if (setIdentifier && number < before && beginsWith(path, *setIdentifier)) continue;
    found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string olderVolumesText(const std::vector<std::string>& volumes) {
  constexpr std::size_t kNamed = 3;
  std::vector<std::string> names;
  for (const std::string& v : volumes) names.emplace_back(DosPath::fileName(v));
  if (names.empty()) return {};
  if (names.size() == 1) return names[0];
  // Four names are written in full; five give three names and "et 2 autres", so the number told is
  // never 1.
  const bool cut = names.size() > kNamed + 1;
  const std::size_t listed = cut ? kNamed : names.size() - 1;
  std::string text = names[0];
  for (std::size_t i = 1; i < listed; ++i) text += ", " + names[i];
  if (!cut) return text + tx(" et ") + names.back();
  return text + fillIn(tx(" et %1 autres"), names.size() - kNamed);
}

bool removeVolumes(const std::vector<std::string>& volumes) {
  bool all = true;
  // deleteFile stands before && so that it still runs for the volumes after one that failed.
  for (const std::string& v : volumes) all = deleteFile(v) && all;
  return all;
}

}  // namespace pavek
