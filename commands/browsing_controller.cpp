/*
 * Turns events of the drive and file lists into steps of browser_ and shows the entries that
 * result. A click adds the entry to the shared selection list; a double click takes it out again
 * and enters it if it is a directory. Nothing is added while no directory is being browsed.
 */
#include "commands/browsing_controller.h"

#include "platform/dos_path.h"

namespace pavek {

namespace {

// The drive letter of a drive entry is its third character ("[-c-]").
std::optional<char> driveOf(const std::optional<std::string>& entry) {
  if (!entry || entry->size() < 3) return std::nullopt;
  return (*entry)[2];
}

bool isBracketed(std::string_view entry) {
  return entry.size() >= 2 && entry.front() == '[' && entry.back() == ']';
}

}  // namespace

void BrowsingController::Setup() {
  view_.showDrives(browser_.driveEntries());
  view_.selectTargetDrive("[-a-]");
}

void BrowsingController::DriveChanged() {
  const std::optional<char> letter = driveOf(view_.selectedDrive());
  if (!letter) return;
  browser_.pickDrive(*letter);
  view_.showFiles(browser_.entries());
}

void BrowsingController::FileClicked() {
  const std::optional<std::string> entry = view_.selectedFile();
  const std::string path = browser_.entryDirectory();
  if (!entry || path.empty()) return;
  selection_.AddEntry(path, *entry);
}

void BrowsingController::FileDoubleClicked() {
  const std::optional<std::string> entry = view_.selectedFile();
  const std::string path = browser_.entryDirectory();
  if (!entry || path.empty()) return;
  // The first click of the double click added the entry: take out what AddEntry made of it,
  // in either form a directory takes, and a file's length with it.
  selection_.TakeOut(path + *entry);
  if (isBracketed(*entry)) {
    // The entry "[sub]" in "c:\" may stand in the list as "c:\[sub]" or as "c:\sub\", so both are
    // taken out.
    selection_.TakeOut(path + entry->substr(1, entry->size() - 2) + "\\");
    browser_.enter(*entry);
    view_.showFiles(browser_.entries());
  }
}

// For "c:\docs\sub" it enters "[docs]", then "[sub]"; if the second fails, the walk ends in docs
// and that directory is shown.
void BrowsingController::Revisit(const std::string& dosPath) {
  const std::string& current = browser_.CurrentPath();
  if (current.size() < 3 || dosPath.size() <= 3 || dosPath == current ||
      !DosPath::equalsIgnoringCase(dosPath.substr(0, 3), current.substr(0, 3))) {
    return;
  }
  std::string_view rest = std::string_view(dosPath).substr(3);
  bool moved = false;
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    if (part.empty() || part == "." || part == ".." ||
        !browser_.enter("[" + std::string(part) + "]")) {
      break;
    }
    moved = true;
    // Needed to end the loop: npos + 1 wraps to 0, and rest would stay the same part for ever.
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  if (moved) view_.showFiles(browser_.entries());
}

void BrowsingController::RefreshFiles() {
  browser_.refresh();
  view_.showFiles(browser_.entries());
}

}  // namespace pavek
