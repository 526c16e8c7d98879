#include "engine/increment_choice.h"

#include <filesystem>
#include <fstream>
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

}  // namespace

IncrementChoice IncrementChoice::of(const IncrementBase& base,
                                    const std::vector<std::string>& scope,
                                    const std::vector<std::string>& items,
                                    const std::function<bool(const std::string&)>& excluded,
                                    bool checksum) {
  IncrementChoice choice;
  std::set<std::string> present;
  for (const auto& item : items) {
    if (item.size() <= 3 || item.back() == '\\') {
      choice.items.push_back(item);  // folders cost nothing and keep their attributes
      continue;
    }
    const std::string name = item.substr(3);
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
  for (const auto& [name, state] : base.tree) {
    if (present.count(name) != 0) continue;
    const std::string* folder = scopeOf(name, scope);
    if (folder == nullptr) continue;
    if (excluded && excluded(folder->substr(0, 3) + name)) continue;
    choice.record.deleted.push_back(name);
  }
  return choice;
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
