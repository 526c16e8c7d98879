/*
 * Adds causes and a summary to what the engine reports on stderr. The filter built by causes is
 * called by CliUi::messageBox with the pending notice: a returned line replaces the plain message,
 * and nullopt lets the plain one through. Once the run is over, tell prints what its outcome still
 * holds and reduces it to success or failure.
 */
#include "cli/backup_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/failure_cause.h"
#include "cli/shown_name.h"
#include "engine/long_name.h"
#include "engine/set_format.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"

namespace pavek::cli {

// The filter keeps a reference to the caller's pointer variable, which must outlive it and may
// still be null when the filter is built. The folder is moved in and belongs to the filter.
CliUi::MessageFilter BackupReport::causes(const BackupRun* const& runner, std::string volumeFolder,
                                          bool tree, bool noChecksums) {
  return [&runner, volumeFolder = std::move(volumeFolder), tree, noChecksums](
             const Notice& notice, std::string_view text,
             std::string_view caption) -> std::optional<std::string> {
    if (notice.kind == NoticeKind::VolumeWriteFailed) {
      const auto cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
      if (!cause) return std::nullopt;
      return fillIn(tx("%1 : %2 : %3"), caption, text, *cause);
    }
    if (notice.kind != NoticeKind::ItemNotAccessible || notice.entry.empty()) {
      return std::nullopt;
    }
    const std::string& item = notice.entry;
    const std::string host = DosPath::toHost(item).value_or(item);
    // The run's own cause wins; the checks below are tried only when it has none.
    if (runner != nullptr && !runner->currentCause().empty()) {
      return fillIn(tx("%1 : Impossible d'accèder au fichier %2 : %3"), caption, host,
                    runner->currentCause());
    }
    // With tree the name counted is the whole path less its three-character drive prefix:
    // c:\docs\a.txt counts 10 bytes, not 13. Otherwise only the file name counts.
    const std::size_t nameBytes = tree ? item.size() - 3 : DosPath::fileName(item).size();
    // Long names ride in the extra string, which --no-checksums keeps empty.
    const std::size_t maxName = noChecksums ? kMaxEntryName : LongName::kMaxName;
    // Goes from the item to the volume folder to a fixed text, so this message never goes out
    // without a cause.
    auto cause = FailureCause::ofItem(host, nameBytes, maxName);
    if (!cause) cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
    if (!cause) cause = tx("écriture sur le disk impossible");
    return fillIn(tx("%1 : Impossible d'accèder au fichier %2 : %3"), caption, host, *cause);
  };
}

void BackupReport::tellUnreadable(const UnreadableSources& unreadable, std::size_t notStored) {
  if (const std::size_t skipped = notStored + unreadable.files(); skipped != 0) {
    const auto count = static_cast<std::int64_t>(skipped);
    std::fputs(
        (fillIn(txn(count, "%1 fichier non sauvegardé", "%1 fichiers non sauvegardés"), count) +
         "\n")
            .c_str(),
        stderr);
  }
  unreadable.tellFolders();
}

bool BackupReport::tell(const BackupOutcome& outcome, const UnreadableSources& unreadable) {
  if (outcome.compressionEndedBy && outcome.rawAfterCompression > 0) {
    // Drops the drive prefix and turns the separators: c:\docs\a.txt is shown as docs/a.txt.
    std::string file = outcome.compressionEndedBy->substr(3);
    std::replace(file.begin(), file.end(), '\\', '/');
    const std::uint32_t n = outcome.rawAfterCompression;
    std::fputs(fillIn(txn(n,
                          "pavek-cli backup : la compression s'est arrêtée à %1, qui ne se "
                          "réduisait pas : %2 fichier suivant stocké sans compression "
                          "(--compress-each la tente sur chaque fichier)\n",
                          "pavek-cli backup : la compression s'est arrêtée à %1, qui ne se "
                          "réduisait pas : %2 fichiers suivants stockés sans compression "
                          "(--compress-each la tente sur chaque fichier)\n"),
                      file, n)
                   .c_str(),
               stderr);
  }
  // A changed or unreadable file fails the backup even when the set was finished, whereas an early
  // end of compression and shared names are only told.
  const bool failed = outcome.end != BackupEnd::Completed || !outcome.notAccessible.empty() ||
                      !outcome.finished || !outcome.changed.empty() || unreadable.any();
  tellUnreadable(unreadable, outcome.notAccessible.size());
  if (!outcome.finished) std::fputs(tx("Erreur : le backup n'a pu être terminé\n").c_str(), stderr);
  if (outcome.sameNames != 0) {
    const auto count = static_cast<std::int64_t>(outcome.sameNames);
    std::fputs(
        fillIn(txn(count,
                   "Attention : sans --tree, %1 fichier porte le nom d'un autre déjà sauvé ; "
                   "une restauration sans --tree ne gardera que le dernier : %2\n",
                   "Attention : sans --tree, %1 fichiers portent le nom d'un autre déjà "
                   "sauvé ; une restauration sans --tree ne gardera que le dernier : %2\n"),
               count, ShownName(outcome.sameNamesListed))
            .c_str(),
        stderr);
  }
  return !failed;
}

}  // namespace pavek::cli
