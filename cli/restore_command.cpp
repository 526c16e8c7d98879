#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/deletion_apply.h"
#include "cli/entry_words.h"
#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/set_opening.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "cli/threads_option.h"
#include "engine/extraction_order.h"
#include "engine/increment_base.h"
#include "engine/name_clashes.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace {

// Restores the chosen entries in their order; false when one of them failed or a stop came.
// recordRestored tells whether the entry at recordIndex came back whole.
bool restoreChosen(SetOpening& set, TerminalProgress& progress,
                   const std::vector<std::size_t>& chosen, std::optional<std::size_t> recordIndex,
                   bool tree, bool& recordRestored) {
  bool ok = true;
  set.set().planAhead(chosen, false);
  for (const std::size_t index : chosen) {
    const CatalogueEntry& e = set.entries()[index];
    const std::uint64_t refusedBefore = set.ui().refusals();
    set.setCurrentEntry(&e);
    // A compressed entry is written twice: the stored form, then the expanded file.
    const std::uint64_t expanded = e.status.st_size > 0
                                       ? static_cast<std::uint64_t>(e.status.st_size)
                                       : e.locator.storedLength;
    progress.beginItem(e.name, e.locator.storedLength,
                       e.locator.storedLength + (e.locator.method == 1 ? expanded : 0));
    const ExtractResult result = set.set().extract(e, set.destinationDirectory(), tree);
    progress.endItem();
    if (recordIndex && index == *recordIndex && result == ExtractResult::Done) {
      recordRestored = true;
    }
    if (result == ExtractResult::KeptExisting) {
      progress.clear();
      std::fputs(fillIn(tx("%1 existe déjà, il est laissé tel quel.\n"), ShownName(e.name)).c_str(),
                 stderr);
      continue;
    }
    if (result == ExtractResult::Stopped && StopSignals::requested()) {
      progress.clear();
      std::fputs(tx("Erreur : Restauration interrompue\n").c_str(), stderr);
      ok = false;
      break;
    }
    if (result != ExtractResult::Done && set.ui().refusals() != refusedBefore) {
      progress.clear();
      std::fputs(fillIn(tx("Erreur : %1 n'est pas restauré : le disk %2 manque.\n"),
                        ShownName(e.name), set.ui().lastRefused())
                     .c_str(),
                 stderr);
      ok = false;
      continue;
    }
    if (result != ExtractResult::Done) {
      progress.clear();
      if (!set.causeShown()) {
        std::fputs(fillIn(tx("Erreur : %1 n'a pu être restauré.\n"), ShownName(e.name)).c_str(),
                   stderr);
      }
      ok = false;
    }
  }
  set.set().planAhead({}, false);
  return ok;
}

// Tells which set an incremental one follows, applies its deletions when asked (unless they
// were, before the entries: deletedEarly), and removes the record from DEST; false when a
// deletion failed.
bool applyRecord(const std::string& destination, bool applyDeletionsToo, bool deletedEarly) {
  const std::string recordPath = destination + "/" + std::string(IncrementRecord::kName);
  const auto record = IncrementBase::recordAt(recordPath);
  if (!record) return true;
  bool ok = true;
  char identifier[16];
  std::snprintf(identifier, sizeof identifier, "%04x", record->referenceIdentifier);
  std::fputs(fillIn(tx("Backup incrémental : il suit le backup %1 (identifiant %2), à "
                       "restaurer avant lui dans DEST.\n"),
                    record->referenceName, std::string(identifier))
                 .c_str(),
             stderr);
  if (applyDeletionsToo) {
    if (!deletedEarly && applyDeletions(destination, record->deleted) != 0) ok = false;
    const std::size_t folders = record->deletedFolders();
    const auto deleted = static_cast<std::int64_t>(record->deleted.size() - folders);
    std::fputs(fillIn(txn(deleted, "%1 fichier supprimé depuis le backup %2.\n",
                          "%1 fichiers supprimés depuis le backup %2.\n"),
                      deleted, record->referenceName)
                   .c_str(),
               stderr);
    if (folders > 0) {
      const auto count = static_cast<std::int64_t>(folders);
      std::fputs(fillIn(txn(count, "%1 répertoire supprimé depuis le backup %2.\n",
                            "%1 répertoires supprimés depuis le backup %2.\n"),
                        count, record->referenceName)
                     .c_str(),
                 stderr);
    }
  }
  // The record is this program's bookkeeping, not a file of the tree.
  std::error_code removed;
  std::filesystem::remove(recordPath, removed);
  return ok;
}

// Tells what makes the restore less than whole once every entry was tried; false when
// something does.
bool tellWhatIsMissing(SetOpening& set) {
  bool ok = true;
  // Without the tree, the later of two entries of one name replaced the earlier.
  if (const NameClashes& replaced = set.set().replaced(); replaced.count() != 0) {
    const auto count = static_cast<std::int64_t>(replaced.count());
    std::fputs(
        fillIn(
            txn(count, "Erreur : sans --tree, %1 fichier en a remplacé un autre du même nom : %2\n",
                "Erreur : sans --tree, %1 fichiers en ont remplacé un autre du même nom : %2\n"),
            count, ShownName(replaced.listed()))
            .c_str(),
        stderr);
    ok = false;
  }
  // An entry count lowered by damage leaves entries unread: the restore is not whole.
  if (!set.tellLeftover()) {
    ok = false;
  }
  if (!set.tellLostAttributes()) {
    ok = false;
  }
  return ok;
}

}  // namespace

int RestoreCommand(const OptionParser& options) {
  if (options.positional().size() < 2 || (options.has("--quiet") && options.has("--verbose"))) {
    return HelpText::usageError("restore");
  }
  // Without the tree the entries lie flat in DEST, where the record's paths name nothing, or
  // the wrong file.
  if (options.has("--apply-deletions") && !options.has("--tree")) {
    return HelpText::usageError("restore", tx("--apply-deletions demande --tree"));
  }
  StopSignals::takeStops(true);
  const auto& words = options.positional();
  std::error_code ec;
  const std::filesystem::path destination = std::filesystem::absolute(words[1], ec);
  // DEST is made once the set is open, so an unreadable set leaves no empty folder behind.
  const bool destinationExists = std::filesystem::exists(destination, ec);
  if (ec || (destinationExists && !std::filesystem::is_directory(destination))) {
    std::fputs(fillIn(tx("pavek-cli restore : %1 n'est pas un répertoire\n"), words[1]).c_str(),
               stderr);
    return kUsageStatus;
  }
  unsigned threads = 0;  // one per core, at most 8
  if (!readThreadsOption(options, threads)) {
    return HelpText::usageError("restore", tx("--threads : un nombre de 1 à 64"));
  }
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  // Made before the set, so it outlives the reader that pumps it.
  TerminalProgress progress(
      TerminalProgress::choose(options.has("--quiet"), options.has("--verbose")));
  SetOpening set(words[0], destination.lexically_normal().string());
  int status = set.open(code);
  if (status == kRefusedStatus || StopSignals::requested()) return status;
  set.ui().setDiskRefusal(tx("ses entrées ne sont pas restaurées"));

  bool allNamed = true;
  std::vector<std::size_t> chosen = chosenEntries(
      set.entries(), std::vector<std::string>(words.begin() + 2, words.end()), options, allNamed);
  if (!allNamed) status = kFailedStatus;
  if (chosen.empty() && words.size() > 2) return status;  // none of the names was found
  if (!destinationExists) {
    std::filesystem::create_directories(destination, ec);
    if (ec) {
      std::fputs(fillIn(tx("pavek-cli restore : impossible de créer le répertoire %1 : %2\n"),
                        words[1], FailureCause::ofError(ec.value()))
                     .c_str(),
                 stderr);
      return kUsageStatus;
    }
  }

  // The increment record of an incremental set goes with every restore that applies it.
  std::optional<std::size_t> recordIndex;
  for (std::size_t i = 0; i < set.entries().size(); ++i) {
    if (set.entries()[i].name == IncrementRecord::kName) recordIndex = i;
  }
  if (recordIndex && options.has("--apply-deletions") &&
      std::find(chosen.begin(), chosen.end(), *recordIndex) == chosen.end()) {
    chosen.push_back(*recordIndex);
  }
  // What was deleted goes before the entries come: a file that became a folder since, or a
  // folder that became a file, then finds its place free.
  bool deletedEarly = false;
  if (recordIndex && options.has("--apply-deletions")) {
    if (const auto record = IncrementBase::recordOf(set.set())) {
      deletedEarly = true;
      if (applyDeletions(destination.lexically_normal().string(), record->deleted) != 0) {
        status = kFailedStatus;
      }
    }
  }
  bool recordRestored = false;
  set.setEntryFolder(destination.lexically_normal().string());
  set.setEntryTree(options.has("--tree"));
  set.ui().setProgress(&progress);
  set.reader().setRestoreOptions({.times = options.has("--times"),
                                  .keepExisting = options.has("--keep-existing"),
                                  .threads = threads});
  std::uint64_t total = 0;
  for (const std::size_t i : chosen) total += set.entries()[i].locator.storedLength;
  progress.start(total);
  set.reader().ShowProgress();
  // Named entries are taken in the order of their places in the set: each disk once.
  if (words.size() > 2) chosen = extractionOrder(set.entries(), std::move(chosen));
  if (!restoreChosen(set, progress, chosen, recordIndex, options.has("--tree"), recordRestored)) {
    status = kFailedStatus;
  }
  set.setCurrentEntry(nullptr);
  // Links and what else has no data come last, then the directories' modes and times.
  if (!set.set().finishRestore(words.size() <= 2).empty()) status = kFailedStatus;
  set.reader().HideProgress();
  progress.clear();
  if (recordRestored && !applyRecord(destination.lexically_normal().string(),
                                     options.has("--apply-deletions"), deletedEarly)) {
    status = kFailedStatus;
  }
  if (!tellWhatIsMissing(set)) status = kFailedStatus;
  return status;
}

}  // namespace pavek::cli
