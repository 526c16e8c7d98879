/*
 * Carries out the file commands on the disk entries that the selection list names, and asks for
 * the archive name. Moving, copying, renaming and showing attributes split an item's text into a
 * folder and a name, open the folder as a PinnedFolder and work on the name inside it; erasing
 * opens the whole path as a PinnedEntry instead. In a move or copy, an item that fails is reported
 * in a box and the loop goes on with the next one. The list is brought in line with the disk after
 * the work, and the browsed files are read again at the end.
 */
#include "commands/file_commands_controller.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commands/attribute_text.h"
#include "engine/archive_name_rule.h"
#include "platform/dos_path.h"
#include "platform/pinned_entry.h"
#include "platform/pinned_folder.h"
#include "platform/ui_text.h"
#include "selection/selection_item.h"

namespace pavek {

namespace {

// Where an item of the list lies: its folder ("c:\dir" or "c:\") and its name there.
struct ItemPlace {
  std::string folder;
  std::string name;
  // Set for both directory forms, "c:\dir\[name]" and "c:\dir\name\".
  bool directory = false;
};

// Reduces the three item forms to one path without a trailing backslash, then cuts it at the last
// one. "c:\dir\[name]" becomes "c:\dir\name", which gives the folder "c:\dir" and the name "name"
// with directory set. Returns nullopt for a text that names no entry below a root.
std::optional<ItemPlace> placeOf(std::string_view text) {
  std::string path(text);
  ItemPlace place;
  if (SelectionList::isUnexpandedDirectory(text)) {
    path = BracketToDir(text);
    path.pop_back();
    place.directory = true;
  } else if (!path.empty() && path.back() == '\\') {
    path.pop_back();
    place.directory = true;
  }
  const std::size_t cut = path.rfind('\\');
  // The shortest path that names an entry has four characters, as "c:\a". The root "c:\" has lost
  // its backslash by now and is refused here as "c:".
  if (path.size() < 4 || cut == std::string::npos || cut + 1 >= path.size()) return std::nullopt;
  // At least three characters are kept so that a root keeps its backslash: "c:\a" is cut at 2 but
  // gives the folder "c:\", while "c:\dir\a" is cut at 6 and gives "c:\dir".
  place.folder = path.substr(0, std::max<std::size_t>(cut, 3));
  if (cut == 2) place.folder = path.substr(0, 3);  // an entry of the drive's root
  place.name = path.substr(cut + 1);
  return place;
}

// A name typed for one entry of a folder: not empty, no separator, no "." or "..".
bool acceptableName(const std::string& name) {
  // The view is given its length of 4 because the last character searched for is a NUL, at which a
  // plain C string would end.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/:\0", 4)) == std::string::npos;
}

// Lets a name be appended to either folder form: "c:\" stays as it is and "c:\dir" becomes
// "c:\dir\".
std::string withSlash(const std::string& folder) {
  return folder.size() > 0 && folder.back() == '\\' ? folder : folder + "\\";
}

// Words a result for the end of an error message. Callers pass it only results other than Done,
// which shares the general wording with Failed.
std::string reasonText(FolderResult result) {
  switch (result) {
    case FolderResult::Exists:
      return tx("un élément de ce nom existe déjà");
    case FolderResult::Missing:
      return tx("introuvable");
    case FolderResult::CrossDevice:
      return tx("autre système de fichiers");
    case FolderResult::Done:
    case FolderResult::Failed:
      break;
  }
  return tx("refusé par le système (droits, place)");
}

}  // namespace

// Asks the question only when some but not all of the items are selected. Any answer but Yes, no
// selection, or a full selection gives the whole list. The texts are returned as copies, so the
// caller can take items out of the list while going through them.
std::vector<std::string> FileCommandsController::chosenItems(const char* question) {
  std::vector<std::size_t> rows;
  // A row the view reports beyond the end of the list is dropped, since it has no item to read.
  for (const std::size_t row : view_.selectedRows()) {
    if (row < selection_.size()) rows.push_back(row);
  }
  bool selectedOnly = false;
  if (!rows.empty() && rows.size() < selection_.size()) {
    selectedOnly = ui_.messageBox(tx(question), tx("Confirmation"), Buttons::YesNo,
                                  Icon::Question) == Answer::Yes;
  }
  std::vector<std::string> texts;
  if (selectedOnly) {
    for (const std::size_t row : rows) texts.push_back(selection_.item(row).text);
  } else {
    texts = selection_.texts();
  }
  return texts;
}

// Shared by moving and copying. The items are settled first, then the destination, which must open
// before any item is touched; from there each item succeeds or fails on its own.
void FileCommandsController::transfer(bool move) {
  if (!listCommandsEnabled()) return;
  const std::string title = move ? tx("Déplace fichier(s).") : tx("Copie fichier(s).");
  const std::vector<std::string> texts =
      chosenItems(move ? "Voulez-vous déplacer uniquement les fichiers sélectionnés dans la liste ?"
                       : "Voulez-vous copier uniquement les fichiers sélectionnés dans la liste ?");
  const std::optional<std::string> typed =
      ui_.inputBox(title, tx("Répertoire de destination :"), browsing_.CurrentPath(), 79, false);
  // Cancelling and an empty answer both end the command without a message.
  if (!typed || typed->empty()) return;
  const std::optional<PinnedFolder> target = PinnedFolder::open(*typed);
  if (!target) {
    ui_.messageBox(fillIn(tx("Le répertoire %1 n'existe pas ou ne peut être ouvert."), *typed),
                   tx("Erreur"), Buttons::Ok, Icon::Warning);
    return;
  }
  const std::string failure = move ? tx("Erreur de déplacement.") : tx("Erreur de copie.");
  std::vector<std::string> moved;
  for (const std::string& text : texts) {
    const std::optional<ItemPlace> place = placeOf(text);
    // The folder is opened anew for each item, as the list may hold items from different folders.
    // An item that cannot be split counts as not found, like one whose folder does not open.
    std::optional<PinnedFolder> from = place ? PinnedFolder::open(place->folder) : std::nullopt;
    if (!place || !from) {
      ui_.messageBox(failure + "\n" + fillIn(tx("%1 : introuvable"), text), tx("ERREUR"),
                     Buttons::Ok, Icon::Warning);
      continue;
    }
    // The name as the folder stores it is used from here on, for the source and the destination
    // alike.
    const std::string name = from->storedName(place->name);
    // This must come before the test for an existing name: in its own folder the item would be
    // found as its own obstacle, and a Yes to replacing it would remove the very file to be moved
    // or copied.
    if (from->sameAs(*target)) continue;  // already there
    if (!move && place->directory) {
      ui_.messageBox(failure + "\n" +
                         fillIn(tx("%1 : un répertoire n'est pas copié (déplacez-le, ou copiez "
                                   "ses fichiers)."),
                                text),
                     tx("ERREUR"), Buttons::Ok, Icon::Warning);
      continue;
    }
    if (target->exists(name)) {
      // A directory in the way is never replaced, whether the item is a file or a directory; only
      // other kinds of entry reach the question below.
      const std::optional<EntryFacts> there = target->facts(name);
      if (there && there->kind == EntryFacts::Kind::Directory) {
        ui_.messageBox(
            failure + "\n" +
                fillIn(tx("%1 : le répertoire %2 existe déjà."), text, withSlash(*typed) + name),
            tx("ERREUR"), Buttons::Ok, Icon::Warning);
        continue;
      }
      // Any answer but Yes skips this item alone, and the remaining ones are still handled.
      if (ui_.messageBox(fillIn(tx("Le fichier %1 existe déjà.\nVoulez-vous le remplacer ?"),
                                withSlash(*typed) + name),
                         tx("Confirmation"), Buttons::YesNo, Icon::Question) != Answer::Yes) {
        continue;
      }
      // The entry in the way is removed before the transfer; if it cannot be, the item is reported
      // and left where it is.
      if (!target->removeFile(name)) {
        ui_.messageBox(
            failure + "\n" + fillIn(tx("%1 : %2"), text, reasonText(FolderResult::Failed)),
            tx("ERREUR"), Buttons::Ok, Icon::Warning);
        continue;
      }
    }
    FolderResult result =
        move ? from->moveTo(name, *target, name) : from->copyTo(name, *target, name);
    // A directory that would have to change file systems is not copied piece by piece: its
    // CrossDevice result stands and is reported below.
    if (move && result == FolderResult::CrossDevice && !place->directory) {
      // Between two file systems a file is copied, then the original removed.
      result = from->copyTo(name, *target, name);
      // The original goes only once the copy is Done. If it cannot be removed, the result becomes
      // Failed, so the item keeps its line in the list although the copy exists.
      if (result == FolderResult::Done && !from->removeFile(name)) result = FolderResult::Failed;
    }
    if (result != FolderResult::Done) {
      ui_.messageBox(failure + "\n" + fillIn(tx("%1 : %2"), text, reasonText(result)), tx("ERREUR"),
                     Buttons::Ok, Icon::Warning);
      continue;
    }
    // Only complete moves are noted, so that items that failed or were skipped stay in the list. A
    // copy changes nothing in the list.
    if (move) moved.push_back(text);
  }
  // What was moved is no longer where its line says.
  for (const std::string& text : moved) selection_.TakeOut(text);
  // Done even when some items failed, since others may have changed the browsed folder.
  browsing_.RefreshFiles();
}

void FileCommandsController::MoveFiles() {
  transfer(true);
}

void FileCommandsController::CopyFiles() {
  transfer(false);
}

// Works on exactly one item. The new name is tried in the same folder, and the list is changed
// only after the disk has accepted it.
void FileCommandsController::RenameFiles() {
  if (!listCommandsEnabled()) return;
  std::vector<std::size_t> rows = view_.selectedRows();
  // With nothing selected, a list of one item leaves no doubt about which is meant.
  if (rows.empty() && selection_.size() == 1) rows.push_back(0);
  // The rows come straight from the view, so the one left is checked against the list's size
  // before it is read.
  if (rows.size() != 1 || rows.front() >= selection_.size()) {
    ui_.messageBox(tx("Choisissez dans la liste le seul élément à renommer."), tx("Attention"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  const std::string text = selection_.item(rows.front()).text;
  const std::optional<ItemPlace> place = placeOf(text);
  std::optional<PinnedFolder> folder = place ? PinnedFolder::open(place->folder) : std::nullopt;
  // The tests run in this order because the last one uses both the place and the opened folder.
  if (!place || !folder || !folder->exists(folder->storedName(place->name))) {
    ui_.messageBox(fillIn(tx("Impossible de renommer %1 : introuvable."), text), tx("ERREUR"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  const std::string name = folder->storedName(place->name);
  const std::optional<std::string> typed = ui_.inputBox(
      tx("Renommer fichier(s)"), fillIn(tx("Nouveau nom de %1 :"), name), name, 79, false);
  // An unchanged name ends here; passed on, it would ask for a move of the entry onto itself.
  if (!typed || *typed == name) return;
  if (!acceptableName(*typed)) {
    ui_.messageBox(fillIn(tx("Le nom \"%1\" ne peut nommer un fichier."), *typed), tx("Erreur"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  // A rename is a move within one folder. If the new name is taken, the result is reported and the
  // list keeps the old line.
  const FolderResult result = folder->moveTo(name, *folder, *typed);
  if (result != FolderResult::Done) {
    ui_.messageBox(fillIn(tx("Impossible de renommer %1 : %2."), text, reasonText(result)),
                   tx("ERREUR"), Buttons::Ok, Icon::Warning);
    return;
  }
  // The old line is replaced by one built from the new name. Renaming "c:\dir\[old]" to "new" adds
  // "[new]" under "c:\dir\". A directory is put back in the bracket form even if its line had
  // ended in a backslash.
  selection_.TakeOut(text);
  selection_.AddEntry(withSlash(place->folder), place->directory ? "[" + *typed + "]" : *typed);
  browsing_.RefreshFiles();
}

// Uses the browsed folder and not the list, so it needs neither an item nor selection mode.
void FileCommandsController::NewDirectory() {
  const std::string& current = browsing_.CurrentPath();
  if (current.empty()) return;
  const std::optional<std::string> typed =
      ui_.inputBox(tx("Nouveau répertoire."),
                   fillIn(tx("Nom du répertoire à créer dans %1 :"), current), "", 79, false);
  if (!typed || typed->empty()) return;
  if (!acceptableName(*typed)) {
    ui_.messageBox(fillIn(tx("Le nom \"%1\" ne peut nommer un répertoire."), *typed), tx("Erreur"),
                   Buttons::Ok, Icon::Warning);
    return;
  }
  const std::optional<PinnedFolder> folder = PinnedFolder::open(current);
  // A browsed folder that no longer opens is reported as Missing, through the same message as a
  // failed creation.
  const FolderResult result = folder ? folder->makeDirectory(*typed) : FolderResult::Missing;
  if (result != FolderResult::Done) {
    ui_.messageBox(fillIn(tx("Impossible de créer le répertoire %1 : %2."),
                          withSlash(current) + *typed, reasonText(result)),
                   tx("ERREUR"), Buttons::Ok, Icon::Warning);
    return;
  }
  browsing_.RefreshFiles();
}

// Reads the selected items, or the whole list when nothing is selected, without asking which is
// meant. Everything goes into one box.
void FileCommandsController::ShowAttributes() {
  if (!listCommandsEnabled()) return;
  std::vector<std::string> texts;
  const std::vector<std::size_t> rows = view_.selectedRows();
  if (rows.empty()) {
    texts = selection_.texts();
  } else {
    for (const std::size_t row : rows) {
      if (row < selection_.size()) texts.push_back(selection_.item(row).text);
    }
  }
  std::string shown;
  std::size_t count = 0;
  for (const std::string& text : texts) {
    // The limit is tested before an entry is added, so the rest is counted exactly: with 25 items
    // and a limit of 20, the text ends with "... et 5 autres."
    if (count == kShownAttributes) {
      shown += "\n\n... et " + std::to_string(texts.size() - count) + " autres.";
      break;
    }
    ++count;
    if (!shown.empty()) shown += "\n\n";
    const std::optional<ItemPlace> place = placeOf(text);
    std::optional<PinnedFolder> folder = place ? PinnedFolder::open(place->folder) : std::nullopt;
    // The folder is only set when the place is, so testing the folder is enough before the name is
    // used. An item without facts still gets its line, marked as not found.
    const std::optional<EntryFacts> facts =
        folder ? folder->facts(folder->storedName(place->name)) : std::nullopt;
    shown += facts ? attributeText(text, *facts) : text + "\n  introuvable";
  }
  ui_.messageBox(shown, tx("Voir attributs."), Buttons::Ok, Icon::None);
}

// Has two paths. When only the selected items are erased, they stay in the list; otherwise every
// item is erased and the list is emptied. As in chosenItems, any answer but Yes to the first
// question means the whole list, not a cancel.
void FileCommandsController::EraseFiles() {
  // In restore mode the list shows a set's catalogue: its names are no files of this disk.
  if (!listCommandsEnabled()) return;
  std::vector<std::size_t> rows;
  for (const std::size_t row : view_.selectedRows()) {
    if (row < selection_.size()) rows.push_back(row);
  }
  bool selectedOnly = false;
  if (!rows.empty() && rows.size() < selection_.size()) {
    selectedOnly =
        ui_.messageBox(
            tx("Voulez-vous effacer uniquement les fichiers sélectionnés dans la liste ?"),
            tx("Confirmation"), Buttons::YesNo, Icon::Question) == Answer::Yes;
  } else if (rows.empty() && askBeforeErasingAll_) {
    // Nothing chosen: everything the list names goes from the disk, so ask once.
    const std::size_t n = selection_.size();
    const std::string question =
        n == 1 ? tx("Voulez-vous effacer du disk l'élément de la liste ?")
               : fillIn(tx("Voulez-vous effacer du disk les %1 éléments de la liste ?"), n);
    if (ui_.messageBox(question, tx("Confirmation"), Buttons::YesNo, Icon::Question) !=
        Answer::Yes) {
      return;
    }
  }

  if (selectedOnly) {
    ui_.setWaitCursor(true);
    // Tells EraseError that the hourglass is showing, so that it can take it away for its box and
    // bring it back.
    waitCursor_ = true;
    std::vector<std::string> texts;
    try {
      // All the texts are copied before the first erase, so running out of memory here ends the
      // command with nothing erased. The flag and the pointer are put back before the message.
      texts.reserve(rows.size());
      for (const std::size_t row : rows) texts.push_back(selection_.item(row).text);
    } catch (const std::bad_alloc&) {
      waitCursor_ = false;
      ui_.setWaitCursor(false);
      ui_.messageBox(tx("Pas assez de mémoire"), tx("Erreur"), Buttons::Ok, Icon::None);
      return;
    }
    // The items stay in the list.
    for (const std::string& text : texts) EraseItem(text);
    waitCursor_ = false;
    ui_.setWaitCursor(false);
  } else {
    // Every item leaves the list, also one whose erase failed. The items are erased first to
    // last and then taken out from the end: taking out the first row of thousands, each time,
    // would cost the list box more than the erasing.
    const std::size_t count = selection_.size();
    // The count is fixed at the start, and the current size is tested as well, so a list that
    // became shorter meanwhile is not read past its end.
    for (std::size_t row = 0; row < count && row < selection_.size(); ++row) {
      // EraseItem takes only a view, so the text is copied first and does not depend on the list's
      // own string.
      const std::string text = selection_.item(row).text;
      EraseItem(text);
    }
    while (!selection_.empty()) selection_.removeAt(selection_.size() - 1);
  }
  browsing_.RefreshFiles();
}

// Finds out from the text's form whether a file or a directory is meant, and strips the trailing
// backslash so that the path ends with the entry's own name.
void FileCommandsController::EraseItem(std::string_view text) {
  std::string path(text);
  bool directory = false;
  if (SelectionList::isUnexpandedDirectory(text)) {
    path = BracketToDir(text);  // "x:\dir\[name]" names the directory "x:\dir\name\"
    path.pop_back();
    directory = true;
  } else if (!path.empty() && path.back() == '\\') {
    path.pop_back();  // "x:\dir\name\", an empty directory
    directory = true;
  }
  std::optional<PinnedEntry> entry = PinnedEntry::open(path);
  // Each test needs the one before it. The entry is made writable before the removal is tried, and
  // a failure in any of the three shows the same box and leaves the entry in place.
  if (!entry || !entry->exists() || !entry->makeWritable()) {
    EraseError();
    return;
  }
  // What follows is not reported: a directory that still holds entries, or a file that cannot
  // be deleted, stays as it is.
  if (directory) {
    entry->removeDirectory();
  } else {
    entry->deleteFile();
  }
}

void FileCommandsController::EraseError() {
  // The box keeps the arrow pointer; the hourglass comes back for the items left.
  if (waitCursor_) ui_.setWaitCursor(false);
  ui_.messageBox(tx("Erreur d'effacement."), tx("ERREUR"), Buttons::Ok, Icon::Warning);
  if (waitCursor_) ui_.setWaitCursor(true);
}

// The dialog starts from the current name and is given the length limit. The name is set only once
// the check finds no fault, so cancelling or a refused name leaves the old one in use.
void FileCommandsController::EnterArchiveName() {
  const std::optional<std::string> typed =
      ui_.inputBox(tx("Entrez le nom de votre archive."), tx("8 caractères maximum."),
                   archiveName_.text(), static_cast<int>(ArchiveName::kMaxLength), false);
  if (!typed) return;  // Cancel or Esc
  // Read as typed, an empty name would write hidden volumes ".001", and a "\" would make the
  // writer ask for a disk it can never create the volume on.
  const ArchiveNameFault fault = checkArchiveName(*typed);
  if (fault != ArchiveNameFault::None) {
    ui_.messageBox(
        archiveNameFaultText(fault) + fillIn(tx("\nLe nom reste \"%1\"."), archiveName_.text()),
        tx("Erreur"), Buttons::Ok, Icon::Warning);
    return;
  }
  archiveName_.set(*typed);
}

// The one condition behind the list commands. The menu enablers return it and the commands test it
// again themselves, so a command called by another way than the menu still does nothing in restore
// mode or on an empty list.
bool FileCommandsController::listCommandsEnabled() const {
  return !selection_.empty() && !restoreMode_.inRestoreMode();
}

bool FileCommandsController::CeEraseFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeMoveFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeCopyFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeRenameFiles() const {
  return listCommandsEnabled();
}
// The same condition on which NewDirectory itself gives up.
bool FileCommandsController::CeNewDirectory() const {
  return !browsing_.CurrentPath().empty();
}
bool FileCommandsController::CeShowAttributes() const {
  return listCommandsEnabled();
}

}  // namespace pavek
