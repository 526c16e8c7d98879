#include "cli/backup_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/failure_cause.h"
#include "cli/shown_name.h"
#include "engine/long_name.h"
#include "engine/set_format.h"
#include "platform/dos_path.h"

namespace pavek::cli {

CliUi::MessageFilter BackupReport::causes(const BackupRun* const& runner, std::string volumeFolder,
                                          bool tree, bool noChecksums) {
  return [&runner, volumeFolder = std::move(volumeFolder), tree, noChecksums](
             const Notice& notice, std::string_view text,
             std::string_view caption) -> std::optional<std::string> {
    if (notice.kind == NoticeKind::VolumeWriteFailed) {
      const auto cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
      if (!cause) return std::nullopt;
      return std::string(caption) + " : " + std::string(text) + " : " + *cause;
    }
    if (notice.kind != NoticeKind::ItemNotAccessible || notice.entry.empty()) {
      return std::nullopt;
    }
    const std::string& item = notice.entry;
    const std::string host = DosPath::toHost(item).value_or(item);
    if (runner != nullptr && !runner->currentCause().empty()) {
      return std::string(caption) + " : Impossible d'accèder au fichier " + host + " : " +
             runner->currentCause();
    }
    const std::size_t nameBytes = tree ? item.size() - 3 : DosPath::fileName(item).size();
    // Long names ride in the extra string, which --no-checksums keeps empty.
    const std::size_t maxName = noChecksums ? kMaxEntryName : LongName::kMaxName;
    auto cause = FailureCause::ofItem(host, nameBytes, maxName);
    if (!cause) cause = FailureCause::ofFolder(volumeFolder, kDiskRoom);
    if (!cause) cause = "écriture sur le disk impossible";
    return std::string(caption) + " : Impossible d'accèder au fichier " + host + " : " + *cause;
  };
}

void BackupReport::tellUnreadable(const UnreadableSources& unreadable, std::size_t notStored) {
  if (const std::size_t skipped = notStored + unreadable.files(); skipped != 0) {
    std::fprintf(stderr, "%zu fichier%s non sauvegardé%s\n", skipped, skipped > 1 ? "s" : "",
                 skipped > 1 ? "s" : "");
  }
  unreadable.tellFolders();
}

bool BackupReport::tell(const BackupOutcome& outcome, const UnreadableSources& unreadable) {
  if (outcome.compressionEndedBy && outcome.rawAfterCompression > 0) {
    std::string file = outcome.compressionEndedBy->substr(3);
    std::replace(file.begin(), file.end(), '\\', '/');
    const std::uint32_t n = outcome.rawAfterCompression;
    std::fprintf(stderr,
                 "pavek-cli backup : la compression s'est arrêtée à %s, qui ne se réduisait "
                 "pas : %u fichier%s suivant%s stocké%s sans compression (--compress-each la "
                 "tente sur chaque fichier)\n",
                 file.c_str(), n, n > 1 ? "s" : "", n > 1 ? "s" : "", n > 1 ? "s" : "");
  }
  const bool failed = outcome.end != BackupEnd::Completed || !outcome.notAccessible.empty() ||
                      !outcome.finished || !outcome.changed.empty() || unreadable.any();
  tellUnreadable(unreadable, outcome.notAccessible.size());
  if (!outcome.finished) std::fputs("Erreur : le backup n'a pu être terminé\n", stderr);
  if (outcome.sameNames != 0) {
    std::fprintf(stderr,
                 "Attention : sans --tree, %zu fichier%s le nom d'un autre déjà sauvé ; une "
                 "restauration sans --tree ne gardera que le dernier : %s\n",
                 outcome.sameNames, outcome.sameNames > 1 ? "s portent" : " porte",
                 ShownName(outcome.sameNamesListed).c_str());
  }
  return !failed;
}

}  // namespace pavek::cli
