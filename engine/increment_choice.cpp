#include "engine/increment_choice.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/dos_path.h"

namespace pavek {

namespace {

// The entry name below its drive's root of a DOS path ("c:\dir\file" gives "dir\file").
std::string belowRoot(const std::string& dos) {
  std::string name = dos.size() > 3 ? dos.substr(3) : std::string();
  while (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}

// The scope folder name lies under, when one does.
const std::string* scopeOf(const std::string& name, const std::vector<std::string>& scope) {
  for (const auto& folder : scope) {
    const std::string s = belowRoot(folder);
    if (s.empty() || name == s ||
        (name.size() > s.size() && name.compare(0, s.size(), s) == 0 && name[s.size()] == '\\')) {
      return &folder;
    }
  }
  return nullptr;
}

// The folder holding an entry name, with its backslash ("a\\b\\" for "a\\b\\c" and
// "a\\b\\c\\"); empty at the top.
std::string parentOf(const std::string& name) {
  const std::size_t end = IncrementPlan::isFolder(name) ? name.size() - 1 : name.size();
  const std::size_t cut = name.rfind('\\', end == 0 ? 0 : end - 1);
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Whether the backup leaves dos out, by itself or by a folder above it (folders' answers kept).
bool leftOut(const std::string& dos, bool directory, const IncrementChoice::Excluded& excluded,
             std::map<std::string, bool>& folders) {
  if (!excluded) return false;
  for (std::size_t cut = dos.find('\\', 3); cut != std::string::npos;
       cut = dos.find('\\', cut + 1)) {
    const std::string above = dos.substr(0, cut);
    auto [it, added] = folders.try_emplace(above, false);
    if (added) it->second = excluded(above, true);
    if (it->second) return true;
  }
  return excluded(dos, directory);
}

// Whether the folder a DOS path names is on the disk (a link there is not it).
bool stillAFolder(const std::string& dos) {
  const auto host = DosPath::toHost(dos);
  struct stat st {};
  return host && ::lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

IncrementChoice IncrementChoice::of(const IncrementBase& base,
                                    const std::vector<std::string>& scope,
                                    const std::vector<std::string>& items, const Excluded& excluded,
                                    bool checksum) {
  IncrementChoice choice;
  std::set<std::string> present;  // files, and folders ending with "\\"
  for (const auto& item : items) {
    const std::string name = item.size() > 3 ? item.substr(3) : std::string();
    for (std::size_t cut = name.find('\\'); cut != std::string::npos;
         cut = name.find('\\', cut + 1)) {
      present.insert(name.substr(0, cut + 1));
    }
    if (name.empty() || IncrementPlan::isFolder(name)) {
      choice.items.push_back(item);  // folders cost nothing and keep their attributes
      continue;
    }
    present.insert(name);
    const auto it = base.tree.find(name);
    const auto host = DosPath::toHost(item);
    if (it != base.tree.end() && host && IncrementPlan::unchanged(it->second, *host, checksum)) {
      ++choice.unchanged;
      continue;
    }
    choice.items.push_back(item);
  }
  choice.record.referenceIdentifier = base.identifier;
  choice.record.referenceName = base.name;
  // Folders first (a parent before what it holds, in the map's order): what a folder gone
  // from the disk held is gone with it, excluded or not.
  std::set<std::string> goneFolders;
  std::map<std::string, bool> excludedFolders;
  for (const auto& [name, state] : base.tree) {
    if (!IncrementPlan::isFolder(name) || present.count(name) != 0) continue;
    const std::string bare = name.substr(0, name.size() - 1);
    const std::string* folder = scopeOf(bare, scope);
    if (folder == nullptr) continue;
    const std::string dos = folder->substr(0, 3) + bare;
    if (goneFolders.count(parentOf(name)) == 0 &&
        (leftOut(dos, true, excluded, excludedFolders) || stillAFolder(dos))) {
      continue;
    }
    goneFolders.insert(name);
    choice.record.deleted.push_back(name);
  }
  for (const auto& [name, state] : base.tree) {
    if (IncrementPlan::isFolder(name) || present.count(name) != 0) continue;
    const std::string* folder = scopeOf(name, scope);
    if (folder == nullptr) continue;
    if (goneFolders.count(parentOf(name)) == 0 &&
        leftOut(folder->substr(0, 3) + name, false, excluded, excludedFolders)) {
      continue;
    }
    choice.record.deleted.push_back(name);
  }
  return choice;
}

bool IncrementChoice::servesTree(const IncrementBase& base, const std::vector<std::string>& items) {
  for (const auto& [name, state] : base.tree) {
    if (IncrementPlan::isFolder(name)) return true;
  }
  for (const auto& item : items) {
    if (item.size() > 3 && item.find('\\', 3) != std::string::npos) return false;
  }
  return true;
}

std::string IncrementChoice::recordPath(const std::string& folder) {
  return folder + "/" + std::string(IncrementRecord::kName);
}

bool IncrementChoice::writeRecord(const std::string& folder) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream out(recordPath(folder), std::ios::binary | std::ios::trunc);
  const std::string text = record.text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace pavek
