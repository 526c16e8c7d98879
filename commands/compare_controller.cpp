/*
 * Compares the opened set with the browsed folder and returns one line per difference. The folder
 * is translated to a host path first, and SetComparison does the rest.
 */
#include "commands/compare_controller.h"

#include "engine/increment_record.h"
#include "engine/set_comparison.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"

namespace pavek {

std::vector<std::string> CompareController::Compare() {
  const OpenedSet* set = restoreMode_.Restorer();
  if (set == nullptr) {
    ui_.messageBox(tx("Comparer demande un backup ouvert : passez d'abord en mode restore."),
                   tx("Attention"), Buttons::Ok, Icon::Warning);
    return {};
  }
  // Stored before the folder is looked up, so comparedFolder also names one that was not found.
  folder_ = browsing_.CurrentPath();
  std::string dos = folder_;
  if (dos.size() > 3 && dos.back() == '\\') dos.pop_back();
  const auto host = DosPath::toHost(dos);
  if (!host) {
    ui_.messageBox(fillIn(tx("Le répertoire %1 est introuvable."), folder_), tx("Erreur"),
                   Buttons::Ok, Icon::Warning);
    return {};
  }
  // A set that holds an increment record covers only part of the files, so the comparison is told
  // whether the set is complete.
  bool incremental = false;
  for (const auto& e : set->entries())
    incremental = incremental || e.name == IncrementRecord::kName;
  std::vector<std::string> lines;
  for (const auto& d : SetComparison::compare(set->entries(), *host, restoreMode_.TreeRestore(),
                                              set->origin() == 'P', !incremental, set)) {
    lines.push_back(SetComparison::line(d));
  }
  return lines;
}

}  // namespace pavek
