#include "commands/disk_estimate_controller.h"

#include "engine/disk_estimate.h"
#include "engine/set_format.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

// The disks of the target drive: a simulated disk's size, else the free space of the medium
// in the drive now.
std::optional<DiskGeometry> targetDisk(char letter) {
  if (const Drive* drive = DriveTable::current().find(letter); drive && drive->capacity) {
    return DiskGeometry{*drive->capacity, drive->clusterSize};
  }
  const auto free = diskFree(letter - 'a' + 1);
  if (!free || free->bytes() == 0) return std::nullopt;
  return DiskGeometry{free->bytes(), std::uint64_t{free->sectorsPerCluster} * free->bytesPerSector};
}

}  // namespace

DiskEstimateController::DiskEstimateController(SelectionList& selection, MainView& view)
    : selection_(selection), view_(view) {
  selection_.addObserver(this);
}

DiskEstimateController::~DiskEstimateController() {
  selection_.removeObserver(this);
}

void DiskEstimateController::Update() {
  const std::string drive = view_.driveComboText();
  const char letter = drive.size() >= 5 ? DosPath::toLower(drive.substr(2, 1))[0] : '\0';
  const auto disk = letter >= 'a' && letter <= 'z' ? targetDisk(letter) : std::nullopt;
  if (!selection_.selectionMode() || selection_.empty() || !disk) {
    view_.showDiskEstimate({});
    return;
  }
  const OptionStates options = view_.options();
  // The sizes are the list's total; the catalogue counts an entry for every file item (the
  // files of a directory still unexpanded are not known one by one).
  BackupSize size{.fileBytes = selection_.SelectionTotal(),
                  .codeLength = options.protect ? static_cast<std::uint32_t>(kMaxEntryName) : 0,
                  .compress = options.compress};
  for (const SelectionItem& item : selection_.items()) {
    const std::string& text = item.text;
    if (text.empty() || text.back() == '\\' || SelectionList::isUnexpandedDirectory(text)) continue;
    ++size.entries;
    size.nameBytes +=
        options.tree && text.size() > 3 ? text.size() - 3 : DosPath::fileName(text).size();
  }
  const auto estimate = estimateDisks(size, *disk);
  view_.showDiskEstimate(estimate ? diskEstimateText(*estimate, disk->capacity) : std::string());
}

}  // namespace pavek
