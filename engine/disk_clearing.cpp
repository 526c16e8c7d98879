#include "engine/disk_clearing.h"

#include <vector>

#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// Every kind of entry but volume labels.
constexpr std::uint8_t kClearMask =
    attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kDirectory | attr::kArchive;

// Deeper trees than this are left as they are rather than risk the stack.
constexpr int kMaxDepth = 200;

void deleteEntryFile(UiServices& ui, const std::string& path) {
  if (!makeWritable(path)) {
    ui.messageBox(tx("Erreur de formatage"), tx("ERREUR"), Buttons::Ok, Icon::Warning);
  }
  deleteFile(path);  // tried all the same; a failure is not reported
}

void clearDirectory(UiServices& ui, std::string& path, int depth) {
  std::vector<DirEntry> entries;
  if (!listDirectory(path + "\\*.*", kClearMask, entries)) return;
  for (const DirEntry& entry : entries) {
    const std::size_t former = path.size();
    if (entry.attributes == attr::kDirectory) {
      if (entry.name == "." || entry.name == "..") continue;
      if (depth >= kMaxDepth) continue;
      path += '\\';
      path += entry.name;
      clearDirectory(ui, path, depth + 1);
      removeDirectory(path);
    } else {
      path += '\\';
      path += entry.name;
      deleteEntryFile(ui, path);
    }
    path.resize(former);
  }
}

}  // namespace

void ClearDirectory(UiServices& ui, std::string& path) {
  clearDirectory(ui, path, 0);
}

void ClearDisk(UiServices& ui, char driveLetter, const KeepEntry& keep) {
  const std::string root = std::string(1, driveLetter) + ":\\";
  std::vector<DirEntry> entries;
  if (!listDirectory(root + "*.*", kClearMask, entries)) return;
  for (const DirEntry& entry : entries) {
    // A root has no "." or "..", but a listing of a directory mistaken for one would.
    if (entry.name == "." || entry.name == "..") continue;
    std::string path = root + entry.name;
    if (keep && keep(path)) continue;
    if (entry.attributes == attr::kDirectory) {
      ClearDirectory(ui, path);
      removeDirectory(path);
    } else {
      deleteEntryFile(ui, path);
    }
  }
}

}  // namespace pavek
