#include "cli/unreadable_sources.h"

#include <cstdio>

#include "cli/shown_name.h"
#include "platform/dos_path.h"
#include "selection/unreadable_entry.h"

namespace pavek::cli {

namespace {

// The words of the window's skip question, on one line with the host path.
void tell(const std::string& hostPath, bool folder, int error) {
  std::fprintf(stderr, "Erreur !!! : %s %s : %s\n",
               folder ? "Impossible de lire le répertoire" : "Impossible d'accèder au fichier",
               ShownName(hostPath).c_str(), unreadableCause(error).c_str());
}

}  // namespace

void UnreadableSources::notePath(const std::string& hostPath, int error) {
  tell(hostPath, false, error);
  ++files_;
}

void UnreadableSources::take(SelectionList& list) {
  for (const UnreadableEntry& entry : list.takeUnreadable()) {
    tell(DosPath::toHost(entry.path).value_or(entry.path), entry.directory, entry.error);
    ++(entry.directory ? folders_ : files_);
  }
}

void UnreadableSources::tellFolders() const {
  if (folders_ == 0) return;
  std::fprintf(stderr, "%zu répertoire%s illisible%s, %s contenu n'est pas sauvegardé\n", folders_,
               folders_ > 1 ? "s" : "", folders_ > 1 ? "s" : "", folders_ > 1 ? "leur" : "son");
}

}  // namespace pavek::cli
