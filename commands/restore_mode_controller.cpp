#include "commands/restore_mode_controller.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "commands/busy_scope.h"
#include "engine/extraction_order.h"
#include "engine/increment_base.h"
#include "engine/increment_deletions.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/shown_bytes.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

const std::vector<CatalogueEntry> kNoCatalogue;

}  // namespace

RestoreModeController::~RestoreModeController() = default;

const std::vector<CatalogueEntry>& RestoreModeController::catalogue() const {
  return restorer_ ? restorer_->entries() : kNoCatalogue;
}

void RestoreModeController::ClearAll() {
  if (inRestoreMode()) LeaveRestoreMode();
  selection_.ClearSelection();
}

void RestoreModeController::setMode(DialogMode mode) {
  selection_.setSelectionMode(mode == DialogMode::Selection);
  view_.setMode(mode);
}

void RestoreModeController::ReleaseRestoreData() {
  // Closes the set's files and removes its catalogue work file and its progress window.
  const bool opened = restorer_ != nullptr;
  restorer_.reset();
  // The medium the set was read from is handed back once its files are closed.
  mediumOut_ = opened && restoreDrive_.size() >= 3 && DriveTable::handBack(restoreDrive_[2]);
}

void RestoreModeController::Restore() {
  if (inRestoreMode()) {
    restoreEntries();
  } else {
    enterRestoreMode();
  }
}

void RestoreModeController::enterRestoreMode() {
  if (!selection_.empty() &&
      ui_.messageBox(tx("Le passage en mode restore annule la sélection courante,voulez vous "
                        "vontinuer ?"),
                     tx("Attention"), Buttons::YesNo, Icon::Stop) != Answer::Yes) {
    return;
  }
  setMode(DialogMode::Restore);
  restoreDrive_ = view_.driveComboText().substr(0, 4);
  browsing_.RefreshFiles();
  if (LoadCatalogue() == Loading::Refused) {
    setMode(DialogMode::Selection);
    return;
  }
  treeRestore_ = view_.options().tree;
}

RestoreModeController::Loading RestoreModeController::LoadCatalogue() {
  ui_.setWaitCursor(true);
  selection_.ClearSelection();
  const char letter = restoreDrive_.size() >= 3 ? restoreDrive_[2] : '\0';
  {
    // Opening asks for disks and a code and drains events meanwhile.
    BusyScope busy(view_);
    restorer_ = std::make_unique<OpenedSet>(ui_, letter);
  }
  if (!restorer_->isOpen()) {
    restorer_.reset();
    ui_.setWaitCursor(false);
    return Loading::Refused;
  }
  const std::vector<CatalogueEntry>& entries = restorer_->entries();
  std::vector<SelectionItem> lines;
  lines.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lines.push_back(SelectionItem{entries[i].name, false, i});
  }
  selection_.insertAllSorted(std::move(lines));
  ui_.setWaitCursor(false);
  return Loading::Loaded;
}

std::vector<std::size_t> RestoreModeController::selectedEntries() const {
  std::vector<std::size_t> indices;
  for (const std::size_t row : selection_.selectedRows()) {
    const auto& data = selection_.item(row).data;
    // Lines added during restore mode stand for no entry.
    if (data && *data < catalogue().size()) indices.push_back(*data);
  }
  return indices;
}

JobSummary RestoreModeController::extract(const std::vector<std::size_t>& indices,
                                          const std::string& destination) {
  BusyScope busy(view_);
  const auto started = std::chrono::steady_clock::now();
  JobSummary summary;
  summary.kind = JobSummary::Kind::Restore;
  restorer_->showProgress();
  // Same-named entries restored without the tree are counted for this restore alone.
  restorer_->clearReplaced();
  // What was deleted goes before the entries come: a file that became a folder since, or a
  // folder that became a file, then finds its place free.
  std::optional<IncrementRecord> early;
  if (applyDeletions_ && std::any_of(indices.begin(), indices.end(), [this](std::size_t g) {
        return restorer_->entries()[g].name == IncrementRecord::kName;
      })) {
    early = IncrementBase::recordOf(*restorer_);
    if (early) applyRecord(*early, destination, summary);
  }
  restorer_->planAhead(indices, false);
  std::optional<IncrementRecord> record;
  for (const std::size_t g : indices) {
    // Each entry tells the user itself why it could not be restored; the next one follows.
    const CatalogueEntry& entry = restorer_->entries()[g];
    const ExtractResult result = restorer_->extract(entry, destination, treeRestore_);
    const bool directory = (entry.status.st_mode & FileStatus::kDirectory) != 0;
    if (result == ExtractResult::Done && entry.name == IncrementRecord::kName) {
      record = takeIncrementRecord(destination, summary);
    } else if (result == ExtractResult::Done && !directory) {
      ++summary.files;
      summary.bytes += static_cast<std::uint32_t>(entry.status.st_size);
    } else if (result == ExtractResult::NotCreatable) {
      ++summary.damaged;
    } else if (result == ExtractResult::Stopped) {
      summary.stopped = true;
    }
  }
  restorer_->planAhead({}, false);
  restorer_->finishRestore(indices.size() == restorer_->entries().size());
  // A record that could not be read before is read as restored.
  if (!early && record && !summary.stopped) applyRecord(*record, destination, summary);
  summary.replaced = restorer_->replaced().count();
  summary.replacedNames = restorer_->replaced().listed();
  summary.seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  return summary;
}

std::optional<IncrementRecord> RestoreModeController::takeIncrementRecord(
    const std::string& destination, JobSummary& summary) {
  const auto host = DosPath::toHost(destination + std::string(IncrementRecord::kName));
  if (!host) return std::nullopt;
  auto record = IncrementBase::recordAt(*host);
  if (!record) return std::nullopt;  // a file of that name that is no record stays as restored
  char identifier[8];
  std::snprintf(identifier, sizeof identifier, "%04x", record->referenceIdentifier);
  summary.reference = fillIn(tx("%1 (identifiant %2)"), record->referenceName, identifier);
  if (!summary.deletionsApplied) {  // else it counts what the deletions removed
    summary.deletedFolders = record->deletedFolders();
    summary.deleted = record->deleted.size() - summary.deletedFolders;
  }
  // The record is bookkeeping of the set, not a file of the tree.
  std::error_code ec;
  std::filesystem::remove(*host, ec);
  return record;
}

void RestoreModeController::applyRecord(const IncrementRecord& record,
                                        const std::string& destination, JobSummary& summary) const {
  if (!applyDeletions_ || record.deleted.empty()) return;
  // Without the tree the entries lie flat in the destination: the record's paths name
  // nothing there, or the wrong file.
  if (!treeRestore_) {
    summary.deletionsNeedTree = true;
    return;
  }
  std::string folder = destination;
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  const auto host = DosPath::toHost(folder);
  if (!host) return;
  summary.deletionsApplied = true;
  const IncrementDeletions done = IncrementDeletions::apply(*host, record.deleted);
  // What the box says went is what is no longer there; the rest is named.
  summary.deleted = done.filesGone;
  summary.deletedFolders = done.foldersGone;
  for (const auto& problem : done.problems) {
    std::string line =
        problem.text([](std::string_view name) { return ShownBytes::escaped(name); });
    if (!line.empty() && line.back() == '\n') line.pop_back();
    summary.deletionProblems.push_back(std::move(line));
  }
}

void RestoreModeController::restoreEntries() {
  std::string destination = browsing_.CurrentPath();
  if (destination.empty()) {
    // Without a directory chosen the entries would land wherever the program was started.
    ui_.messageBox(tx("Choisissez d'abord le répertoire où restaurer."), tx("Attention"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  if (destination.back() != '\\') destination += '\\';
  selectionCommands_.takeViewSelection();
  const std::size_t count = catalogue().size();
  const std::size_t n = selection_.selectedCount();
  const bool onlySelected =
      ui_.messageBox(tx("Voulez restaurer uniquement les fichiers sélectionnés ?"),
                     tx("Question ..."), Buttons::YesNo, Icon::None) == Answer::Yes;

  if (onlySelected && n > 0 && n != count) {
    if (restorer_) {
      view_.showJobSummary(extract(extractionOrder(catalogue(), selectedEntries()), destination));
    }
    browsing_.RefreshFiles();
    if (restorer_) restorer_->hideProgress();
    return;
  }
  std::optional<JobSummary> summary;
  if (restorer_) {
    std::vector<std::size_t> all(count);
    for (std::size_t i = 0; i < count; ++i) all[i] = i;
    summary = extract(all, destination);
  }
  ReleaseRestoreData();
  // The end-of-job box comes once the disk is handed back, and says it can come out.
  if (summary) {
    summary->diskReleased = mediumOut_;
    view_.showJobSummary(*summary);
  } else {
    tellMediumOut();
  }
  selection_.ClearSelection();
  browsing_.RefreshFiles();
  setMode(DialogMode::Selection);
}

void RestoreModeController::LeaveRestoreMode() {
  ui_.messageBox(tx("Vous abandonner donc le mode restore ..."), tx("Attention"), Buttons::Ok,
                 Icon::None);
  setMode(DialogMode::Selection);
  ReleaseRestoreData();
  tellMediumOut();
}

void RestoreModeController::LeaveRestoreModeForBackup() {
  setMode(DialogMode::Selection);
  ReleaseRestoreData();
  tellMediumOut();
  selection_.ClearSelection();
}

void RestoreModeController::tellMediumOut() {
  if (mediumOut_) ui_.messageBox(tx(kMediumOutText), tx("Restore"), Buttons::Ok, Icon::None);
}

}  // namespace pavek
