/*
 * Writes the selection as a backup set on the chosen drive: Backup checks mode, list and drive,
 * then write asks its questions, expands the list and hands the items to a BackupRun. Order
 * matters in write: the scope of an incremental backup is taken before the expansion, the items
 * after it, and exclusions apply before the increment is chosen. lastOutcome_ carries the result
 * to the closing boxes, and incrementChoice_ lets tellEnd correct the figures. An incremental
 * backup also replaces the current DriveTable with one that has an extra drive for its record.
 */
#include "commands/backup_controller.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "commands/busy_scope.h"
#include "commands/older_set_question.h"
#include "engine/clear_guard.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/media_source.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// The drive letter a drive entry such as "[-a-]" names in its third place; 0 when none.
char entryLetter(const std::string& entry) {
  if (entry.size() < 3) return 0;
  const char letter = DosPath::toLower(entry.substr(2, 1))[0];
  // "[-C-]" gives 'c'. A directory entry such as "[..]" has '.' in third place and gives 0, which
  // callers take as no drive.
  return letter >= 'a' && letter <= 'z' ? letter : 0;
}

}  // namespace

// The checks run from cheapest to most specific, and each early return must turn the wait cursor
// off again. write has several returns of its own, so the cursor is reset here after it and not in
// each of them.
void BackupController::Backup() {
  ui_.setWaitCursor(true);
  if (restoreMode_.inRestoreMode()) {
    restoreMode_.LeaveRestoreModeForBackup();
    ui_.setWaitCursor(false);
    return;
  }
  if (selection_.empty()) {
    ui_.messageBox(tx("Aucun fichier sélectionné !"), tx("Attention"), Buttons::Ok, Icon::Warning);
    ui_.setWaitCursor(false);
    return;
  }
  const char letter = entryLetter(view_.driveComboText());
  if (letter == 0) {
    // Nothing can be asked of a drive that is not named.
    ui_.messageBox(tx("Aucun lecteur cible n'est choisi."), tx("Attention"), Buttons::Ok,
                   Icon::Warning);
    ui_.setWaitCursor(false);
    return;
  }
  write(letter);
  ui_.setWaitCursor(false);
}

// Each question that can still stop the backup comes before the BackupRun is made. lastOutcome_ is
// left as it was by the early returns, except when the user declines at an unreadable entry, which
// is recorded as Declined.
void BackupController::write(char driveLetter) {
  if (increment_.active() && !view_.options().tree) {
    // Only with the tree do the entry names say which file of the reference is which.
    ui_.messageBox(tx("Un backup incrémental demande l'option « R/S arbre »."), tx("Attention"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  selectionCommands_.takeViewSelection();
  const std::size_t selected = selection_.selectedCount();
  bool selectedWay = false;
  // The question makes sense only for a partial selection: with 3 of 10 items selected it is
  // asked, with 0 or 10 of 10 the whole list is written without asking.
  if (selected > 0 && selected < selection_.size()) {
    selectedWay = ui_.messageBox(
                      tx("Voulez-vous sauver uniquement les fichiers sélectionnés dans la liste ?"),
                      tx("Confirmation"), Buttons::YesNo, Icon::Question) == Answer::Yes;
  }
  if (ui_.requestDisk(tx("Veuillez insérer le premier disk ."), 1, driveLetter,
                      Buttons::OkCancel) != Answer::Ok) {
    return;
  }

  // What the backup covers, before the expansions, for the deletions an incremental one records.
  std::vector<std::string> scope;
  // Expansion replaces what the user chose by what is found in it, so a file deleted since the
  // reference could no longer be told to belong to the backup. Selected rows give the scope when
  // only they are written, otherwise the whole list does.
  if (increment_.active()) {
    if (selectedWay) {
      for (const std::size_t row : selection_.selectedRows()) {
        scope.push_back(BracketToDir(selection_.item(row).text));
      }
    } else {
      scope = IncrementController::scopeOf(selection_);
    }
  }

  // Nothing of the dialog may act while the engine drains events.
  BusyScope busy(view_);
  // Taken after the first disk has been asked for, so the time spent finding that disk is not
  // counted.
  const auto started = std::chrono::steady_clock::now();
  ui_.setWaitCursor(true);
  // One copy of the options serves both the expansion and the archive options, so the two cannot
  // disagree within a run.
  const OptionStates states = view_.options();
  // The backup keeps every kind of entry (links as links, pipes, empty directories), each
  // stored with its attributes or named with why it could not be.
  selection_.setEveryKind(true);
  // Without the recurse option, selected items are not expanded at all, while the whole list still
  // goes down one level.
  if (selectedWay) {
    if (states.recurse) selection_.ExpandSelected();
  } else if (states.recurse) {
    selection_.ExpandAll();
  } else {
    selection_.ExpandOneLevel();
  }
  // The setting belongs to the shared selection list and is put back, so that later expansions
  // outside a backup do not pick up every kind of entry.
  selection_.setEveryKind(false);
  std::vector<std::string> items = itemsToWrite(selectedWay);
  // Cleared even for a full backup: tellEnd takes a filled incrementChoice_ as the sign that this
  // run was incremental and would otherwise subtract the figures of an earlier one.
  incrementChoice_.reset();
  if (increment_.active() && !takeIncrement(items, scope)) return;
  bool askNoMore = false;
  std::vector<std::string> leftOut;
  if (!passOverUnreadable(leftOut, askNoMore)) {
    // The entries named up to the refusal are kept in the outcome, although no set was written.
    BackupOutcome declined;
    declined.end = BackupEnd::Declined;
    declined.notAccessible = std::move(leftOut);
    lastOutcome_ = std::move(declined);
    return;
  }

  BackupRun run(ui_, archiveOptions(driveLetter, states));
  run.passOver(std::move(leftOut), askNoMore);
  lastOutcome_ = run.run(items);
  // Done as soon as the run is over, before any closing box: the record has been read by then, and
  // the extra drive should not stay in the table while the user reads a message.
  dropIncrementDrive();
  tellCompressionEnd(*lastOutcome_);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  tellEnd(seconds);
}

ArchiveOptions BackupController::archiveOptions(char driveLetter, const OptionStates& states) {
  ArchiveOptions options;
  options.protect = states.protect;
  options.compress = states.compress;
  options.driveLetter = driveLetter;
  // Drive 'a' and the name "pak" give "a:\pak.", with the final dot included.
  options.basePath = std::string(1, driveLetter) + ":\\" + archiveName_.text() + ".";
  options.quickClear = states.quickClear;
  options.tree = states.tree;
  options.attributes = true;
  // Letters a and b pass without this question; from c on the user must confirm. Any answer but
  // Yes only turns clearing off, and the backup itself goes on.
  if (options.quickClear && driveLetter > 'b') {
    options.quickClear =
        ui_.messageBox(tx("Voulez-vous vraiment formater cette unitée (non-disquette)."),
                       tx("Attention"), Buttons::YesNo, Icon::Warning) == Answer::Yes;
  }
  // Checked last, and only if clearing is still wanted, so that a user who has just said no does
  // not also get the refusal message.
  if (options.quickClear) options.quickClear = quickClearAllowed(driveLetter);
  // A set of the same name on a disk is never written over without the user's word.
  options.replaceOlderSet = [this, driveLetter, name = archiveName_.text()](
                                int volume, const std::vector<std::string>& older) {
    // The name is copied into the lambda, so the question keeps the name this set was started
    // with. The lambda reaches ui_ through this controller, which must therefore outlive the
    // options.
    return askReplaceOlderSet(ui_, driveLetter, name, volume, older);
  };
  return options;
}

// A finished run gets the summary; an unfinished one gets the box only when the medium is out. Any
// other end shows nothing here.
void BackupController::tellEnd(std::int64_t seconds) {
  // The end-of-job box says once that the disk can come out; without that box, a box of its own.
  if (lastOutcome_->finished) {
    JobSummary summary = JobSummary::ofBackup(*lastOutcome_, seconds);
    if (incrementChoice_) {
      // The record is bookkeeping, not one of the person's files.
      if (summary.files > 0) --summary.files;
      // The figures are unsigned, so the subtraction is capped: 1000 bytes less a record of 300
      // leave 700, while 200 bytes less 300 give 0 and not a huge number.
      summary.bytes -=
          std::min<std::uint64_t>(summary.bytes, incrementChoice_->record.text().size());
      summary.reference = increment_.base()->name;
      summary.unchanged = incrementChoice_->unchanged;
      summary.deletedFolders = incrementChoice_->record.deletedFolders();
      // The record's deleted list holds folders and files together: 5 entries with 2 folders are
      // shown as 2 folders and 3 files.
      summary.deleted = incrementChoice_->record.deleted.size() - summary.deletedFolders;
    }
    view_.showJobSummary(summary);
  } else if (lastOutcome_->mediumOut) {
    ui_.messageBox(tx(kMediumOutText), tx("Backup"), Buttons::Ok, Icon::None);
  }
}

// Works in three steps: refuses a reference without directory names, lets IncrementController
// choose what must be stored, then writes the record into a temporary folder and adds it as one
// more item. Members, drive table and items are changed only after everything that can fail has
// succeeded, so a false return leaves them as they were.
bool BackupController::takeIncrement(std::vector<std::string>& items,
                                     const std::vector<std::string>& scope) {
  if (!IncrementChoice::servesTree(*increment_.base(), items)) {
    // Its names could match none of the tree's: all would be stored, its own taken as deleted.
    ui_.messageBox(fillIn(tx("Le backup de référence %1 ne contient aucun nom de répertoire : il "
                             "a été fait sans l'option « R/S arbre ».\nIl ne peut servir de "
                             "référence au backup d'une arborescence ; choisissez « Backup "
                             "complet » dans « Depuis un backup... ».\nLe backup n'est pas fait."),
                          increment_.base()->name),
                   tx("Attention"), Buttons::Ok, Icon::Warning);
    return false;
  }
  const ExcludeRules* rules = selection_.excludeRules();
  // The exclusion rules go along as a test on path and kind; without rules nothing counts as
  // excluded.
  IncrementChoice choice =
      increment_.choose(items, scope, [rules](const std::string& path, bool directory) {
        return rules != nullptr && rules->excludesItem(path, directory);
      });
  // TMPDIR is used only when it is an absolute path; unset, empty or relative values fall back to
  // /tmp. mkdtemp later replaces the six X's in place, so folder then holds the real name.
  const char* base = std::getenv("TMPDIR");
  std::string folder =
      std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/pavek-increment-XXXXXX";
  // A letter no drive has serves the record's folder while the set is written.
  char letter = 0;
  // Searches from z down to c, so with z in use y is taken. Letters a and b are never borrowed.
  for (char c = 'z'; c > 'b' && letter == 0; --c) {
    if (DriveTable::current().find(c) == nullptr) letter = c;
  }
  // The order of the tests matters: no folder is made without a free letter, and no record is
  // written without a folder.
  if (letter == 0 || ::mkdtemp(folder.data()) == nullptr || !choice.writeRecord(folder)) {
    if (letter != 0) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
    ui_.messageBox(tx("Impossible de préparer l'enregistrement du backup incrémental dans le "
                      "répertoire temporaire.\nLe backup n'est pas fait."),
                   tx("Erreur !!!"), Buttons::Ok, Icon::Warning);
    return false;
  }
  incrementFolder_ = folder;
  incrementDrive_ = letter;
  // The table is copied, extended and set again as a whole; dropIncrementDrive later does the
  // reverse.
  std::vector<Drive> drives = DriveTable::current().drives();
  drives.emplace_back(letter, folder);
  DriveTable::setCurrent(DriveTable(std::move(drives)));
  items = choice.items;
  // The record is named like any other item, for instance under "z:\", and the new drive leads the
  // writer to the temporary folder. The items are copied out of choice before it is moved into the
  // member below.
  items.push_back(std::string(1, letter) + ":\\" + std::string(IncrementRecord::kName));
  incrementChoice_ = std::move(choice);
  return true;
}

// A zero letter means that no drive was added, so after a full backup the call does nothing. The
// drive leaves the table before its folder is deleted, and a failed deletion is ignored because
// the set is already written.
void BackupController::dropIncrementDrive() {
  if (incrementDrive_ == 0) return;
  std::vector<Drive> drives;
  for (const Drive& d : DriveTable::current().drives()) {
    if (d.letter != incrementDrive_) drives.push_back(d);
  }
  DriveTable::setCurrent(DriveTable(std::move(drives)));
  std::error_code ec;
  std::filesystem::remove_all(incrementFolder_, ec);
  incrementDrive_ = 0;
  incrementFolder_.clear();
}

void BackupController::tellCompressionEnd(const BackupOutcome& outcome) {
  // Nothing is said when the file that ended compression was the last one, since no other file was
  // affected.
  if (!outcome.compressionEndedBy || outcome.rawAfterCompression == 0) return;
  const std::uint32_t n = outcome.rawAfterCompression;
  // The path on a line of its own: a box breaks a long one anywhere.
  ui_.messageBox(fillIn(n > 1 ? tx("La compression s'est arrêtée au fichier\n%1\nqui ne se "
                                   "réduisait pas : les %2 fichiers suivants ont été stockés "
                                   "sans compression.")
                              : tx("La compression s'est arrêtée au fichier\n%1\nqui ne se "
                                   "réduisait pas : le fichier suivant a été stocké sans "
                                   "compression."),
                        *outcome.compressionEndedBy, n),
                 tx("Backup"), Buttons::Ok, Icon::None);
  // The box comes in the middle of the job, so the wait cursor is set again; Backup turns it off
  // at the very end.
  ui_.setWaitCursor(true);
}

// Each entry is added to leftOut before the question, so the one that made the user stop is listed
// too. After "All" the loop goes on without boxes: with three entries and "All" at the first, the
// other two are still recorded.
bool BackupController::passOverUnreadable(std::vector<std::string>& leftOut, bool& askNoMore) {
  for (const UnreadableEntry& entry : selection_.takeUnreadable()) {
    leftOut.push_back(unreadableLine(entry));
    if (askNoMore) continue;
    const std::string name =
        std::string(DosPath::fileName(entry.path)) + " : " + unreadableCause(entry.error);
    const std::string text =
        fillIn(entry.directory ? tx("Impossible de lire le répertoire:\n%1\n\nVoulez-vous passer "
                                    "au fichier suivant ?")
                               : tx("Impossible d'accèder au fichier:\n%1\n\nVoulez-vous passer "
                                    "au fichier suivant ?"),
               name);
    const Answer answer = ui_.messageBox(text, tx("Erreur !!!"), Buttons::YesAllNo, Icon::Warning);
    ui_.setWaitCursor(true);
    if (answer == Answer::All) {
      askNoMore = true;
    } else if (answer != Answer::Yes) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> BackupController::itemsToWrite(bool selectedWay) const {
  std::vector<std::string> items;
  if (!selectedWay) {
    items = selection_.texts();
  } else {
    for (const std::size_t row : selection_.selectedRows())
      items.push_back(selection_.item(row).text);
  }
  // Items picked by hand that an exclusion matches are not written either.
  if (const ExcludeRules* rules = selection_.excludeRules()) {
    std::erase_if(items, [rules](const std::string& item) {
      // The rules need to know whether an item is a directory, and a final backslash is the sign
      // used here. The test for empty comes first because back() on an empty string is undefined.
      return rules->excludesItem(item, !item.empty() && item.back() == '\\');
    });
  }
  return items;
}

// Compares places on the host, not DOS names, because two drive letters may lead to the same
// directory. A refusal is told here, and the caller then only switches clearing off.
bool BackupController::quickClearAllowed(char driveLetter) {
  const std::string drive = std::string(1, driveLetter) + ":";
  const std::optional<std::string> root = DosPath::toHost(drive + "\\");
  if (!root) return true;  // no such drive: nothing there to clear
  // Every item of the list counts, written this time or not.
  std::vector<std::string> items;
  std::vector<std::string> sources;
  for (const SelectionItem& item : selection_.items()) {
    std::string dos = BracketToDir(item.text);
    // "c:\docs\" becomes "c:\docs", but a root such as "c:\" keeps its backslash.
    if (dos.size() > 3 && dos.back() == '\\') dos.pop_back();
    // Items that lead to no host path are left out of both lists, so items[i] and sources[i]
    // always belong together.
    if (const auto host = DosPath::toHost(dos)) {
      items.push_back(item.text);
      sources.push_back(*host);
    }
  }
  const ClearVerdict verdict = checkClear(*root, sources);
  std::string item;
  // The verdict gives a host path; this finds the list's own text for it, so the message names the
  // item as the user sees it. The home directory and root cases do not use it.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] == verdict.source) item = items[i];
  }
  std::string reason;
  switch (verdict.refusal) {
    case ClearRefusal::None:
      return true;
    case ClearRefusal::IsSource:
      reason = fillIn(tx("est l'élément %1 de la sélection"), item);
      break;
    case ClearRefusal::HoldsSource:
      reason = fillIn(tx("contient l'élément %1 de la sélection"), item);
      break;
    case ClearRefusal::InsideSource:
      reason = fillIn(tx("se trouve dans l'élément %1 de la sélection"), item);
      break;
    case ClearRefusal::HomeDirectory:
      reason = tx("est votre répertoire personnel ou le contient");
      break;
    case ClearRefusal::FileSystemRoot:
      reason = tx("est la racine du système");
      break;
  }
  ui_.messageBox(fillIn(tx("Formater rap. refusé : le lecteur %1 %2.\nLe backup sera écrit sans "
                           "vider le disk."),
                        drive, reason),
                 tx("Attention"), Buttons::Ok, Icon::Warning);
  return false;
}

}  // namespace pavek
