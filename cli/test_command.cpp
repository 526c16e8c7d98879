#include <cstdio>
#include <vector>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/set_opening.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "cli/threads_option.h"
#include "platform/ui_text.h"

namespace pavek::cli {

int TestCommand(const OptionParser& options) {
  if (options.positional().size() != 1 || (options.has("--quiet") && options.has("--verbose"))) {
    return HelpText::usageError("test");
  }
  unsigned threads = 0;  // one per core, at most 8
  if (!readThreadsOption(options, threads)) {
    return HelpText::usageError("test", tx("--threads : un nombre de 1 à 64"));
  }
  StopSignals::takeStops(true);
  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  // Made before the set, so it outlives the reader that pumps it.
  TerminalProgress progress(
      TerminalProgress::choose(options.has("--quiet"), options.has("--verbose")));
  SetOpening set(options.positional()[0]);
  int status = set.open(code);
  if (status == kRefusedStatus || StopSignals::requested()) return status;

  set.ui().setProgress(&progress);
  set.reader().setRestoreOptions({.threads = threads});
  std::uint64_t total = 0;
  for (const auto& e : set.entries()) total += e.locator.storedLength;
  progress.start(total);
  std::size_t bad = 0;
  set.ui().setDiskRefusal(tx("ses entrées ne sont pas vérifiées"));
  const std::vector<CatalogueEntry>& entries = set.entries();
  std::vector<std::size_t> tested;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (set.set().hasData(entries[i])) tested.push_back(i);
  }
  set.set().planAhead(tested, true);
  for (const CatalogueEntry& e : entries) {
    if (!set.set().hasData(e)) continue;  // a link, a FIFO...: only its row, read at opening
    const std::uint64_t refusedBefore = set.ui().refusals();
    set.setCurrentEntry(&e);
    // A compressed entry is read, then expanded: its work counts both.
    const std::uint64_t expanded = e.status.st_size > 0
                                       ? static_cast<std::uint64_t>(e.status.st_size)
                                       : e.locator.storedLength;
    progress.beginItem(e.name, e.locator.storedLength,
                       e.locator.method == 1 ? e.locator.storedLength + expanded : 0);
    const ExtractResult result = set.reader().TestEntry(e.locator, e.name, &e.status, &e.extra);
    progress.endItem();
    if (result == ExtractResult::Stopped && StopSignals::requested()) {
      progress.clear();
      std::fputs(tx("Erreur : Test interrompu\n").c_str(), stderr);
      return kFailedStatus;
    }
    if (result == ExtractResult::Done) continue;
    progress.clear();
    if (set.reader().LastFailure() == EntryFailure::TemporaryFull) {
      // Not the set's fault: said once, as every later entry would fail the same way.
      std::fputs(
          tx("Erreur : le répertoire temporaire est plein, le test ne peut continuer.\n").c_str(),
          stderr);
      return kFailedStatus;
    }
    if (set.ui().refusals() != refusedBefore) {
      std::fputs(fillIn(tx("Erreur : %1 n'est pas vérifié : le disk %2 manque.\n"),
                        ShownName(e.name), set.ui().lastRefused())
                     .c_str(),
                 stderr);
      ++bad;
      continue;
    }
    std::fputs(fillIn(tx("Erreur : %1 n'est pas intact.\n"), ShownName(e.name)).c_str(), stderr);
    ++bad;
  }
  progress.clear();
  if (!set.tellLeftover()) {
    status = kFailedStatus;
  }
  if (!set.tellLostAttributes()) {
    status = kFailedStatus;
  }
  const auto checked = static_cast<std::int64_t>(entries.size());
  std::fputs(fillIn(txn(checked, "%1 entrée vérifiée, %2 en erreur.\n",
                        "%1 entrées vérifiées, %2 en erreur.\n"),
                    checked, bad)
                 .c_str(),
             stderr);
  return bad != 0 ? kFailedStatus : status;
}

}  // namespace pavek::cli
