/*
 * Compares a backup set with a directory and turns the outcome into an exit status. The words, the
 * directory and the code are checked before the set is opened, then SetComparison gets the entries
 * and the root. Differences go to standard output, one per line, while the incremental notice goes
 * to standard error and stays out of piped results.
 */
#include <cstdio>
#include <filesystem>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/set_opening.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "engine/increment_record.h"
#include "engine/set_comparison.h"
#include "platform/ui_text.h"

namespace pavek::cli {

int CompareCommand(const OptionParser& options) {
  const auto& words = options.positional();
  if (words.empty() || words.size() > 2) return HelpText::usageError("compare");
  StopSignals::takeStops(true);
  std::error_code ec;
  const std::filesystem::path root = words.size() == 2 ? std::filesystem::absolute(words[1], ec)
                                                       : std::filesystem::current_path(ec);
  if (ec || !std::filesystem::is_directory(root)) {
    return HelpText::usageError("compare", words.size() == 2
                                               ? fillIn(tx("%1 n'est pas un répertoire"), words[1])
                                               : tx("répertoire courant illisible"));
  }
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  SetOpening set(words[0]);
  int status = set.open(code);
  // Any other status, even a nonzero one, still leads to the comparison and is returned at the end
  // when no difference is found.
  if (status == kRefusedStatus || StopSignals::requested()) return status;
  // An incremental set holds only what changed: what it does not hold is not a difference.
  bool incremental = false;
  for (const auto& e : set.entries()) incremental = incremental || e.name == IncrementRecord::kName;
  if (incremental) {
    std::fputs(
        tx("Backup incrémental : seuls les fichiers qu'il contient sont comparés.\n").c_str(),
        stderr);
  }
  // Only sets of this program's origin carry modification times of their own.
  const auto differences =
      SetComparison::compare(set.entries(), root.lexically_normal().string(), true,
                             set.origin() == 'P', !incremental, &set.set());
  for (const auto& d : differences) {
    std::printf("%s\n", ShownName(SetComparison::line(d)).c_str());
  }
  // printf may only have filled a buffer, so a full disk can show up first at this flush; lines
  // lost there must not end in success.
  if (std::fflush(stdout) != 0) return kFailedStatus;
  if (!differences.empty()) status = kFailedStatus;
  return status;
}

}  // namespace pavek::cli
