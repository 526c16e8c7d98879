/*
 * Prints one line on standard error for each unreadable path as it is noted or taken from a
 * selection, and keeps the two totals that tellFolders and the header's accessors read.
 */
#include "cli/unreadable_sources.h"

#include <cstdio>

#include "cli/shown_name.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"
#include "selection/unreadable_entry.h"

namespace pavek::cli {

namespace {

// The words of the window's skip question, on one line with the host path.
void tell(const std::string& hostPath, bool folder, int error) {
  std::fputs(fillIn(folder ? tx("Erreur !!! : Impossible de lire le répertoire %1 : %2\n")
                           : tx("Erreur !!! : Impossible d'accèder au fichier %1 : %2\n"),
                    ShownName(hostPath), unreadableCause(error))
                 .c_str(),
             stderr);
}

}  // namespace

void UnreadableSources::notePath(const std::string& hostPath, int error) {
  // Without a status the path's kind is unknown here, so it is told and counted as a file.
  tell(hostPath, false, error);
  ++files_;
}

void UnreadableSources::take(SelectionList& list) {
  for (const UnreadableEntry& entry : list.takeUnreadable()) {
    tell(DosPath::toHost(entry.path).value_or(entry.path), entry.directory, entry.error);
    // The conditional yields the counter itself, not a copy, so the increment lands in the member.
    ++(entry.directory ? folders_ : files_);
  }
}

void UnreadableSources::tellFolders() const {
  if (folders_ == 0) return;
  // One count both picks the singular or plural text and fills its %1.
  const auto count = static_cast<std::int64_t>(folders_);
  std::fputs(fillIn(txn(count, "%1 répertoire illisible, son contenu n'est pas sauvegardé\n",
                        "%1 répertoires illisibles, leur contenu n'est pas sauvegardé\n"),
                    count)
                 .c_str(),
             stderr);
}

}  // namespace pavek::cli
