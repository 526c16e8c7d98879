/*
 * Writes a list of DOS paths into one Archive and sums up how that went. run() settles the totals
 * first, since the Archive gets them at construction, then maps each AddFile result to a count, a
 * question or a break. Both breaks still fall through to Finish(), and the archive's figures are
 * read after it; only a declined archive returns earlier. totalKnown(), setRepaint() and
 * passOver() leave their settings in members, so they belong before run().
 */
#include "engine/backup_run.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/archive.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// A path short enough for one line of the box: the drive, "...", and its last bytes, cut at
// a character's start.
std::string shortened(const std::string& path) {
  constexpr std::size_t kLine = 64;
  constexpr std::size_t kDrive = 3;
  if (path.size() <= kLine) return path;
  // A 100-byte path gives from = 100 - 58 = 42, and 3 + 3 + 58 fills the 64 bytes; skipping
  // continuation bytes can only make it shorter.
  std::size_t from = path.size() - (kLine - kDrive - 3);
  while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) ++from;
  return path.substr(0, kDrive) + "..." + path.substr(from);
}

}  // namespace

std::string BackupRun::skippedList(const std::vector<std::string>& paths) {
  std::string text = paths.size() == 1
                         ? tx("Ce fichier n'a pas été sauvegardé :")
                         : fillIn(tx("%1 fichiers n'ont pas été sauvegardés :"), paths.size());
  // One path over the limit is listed rather than counted: 21 paths are all shown, 22 give 20 and
  // "et 2 autres", so the plural always fits.
  const std::size_t shown = paths.size() > kListedSkips + 1 ? kListedSkips : paths.size();
  for (std::size_t i = 0; i < shown; ++i) text += "\n" + shortened(paths[i]);
  if (shown < paths.size()) text += fillIn(tx("\n... et %1 autres."), paths.size() - shown);
  return text;
}

BackupRun::BackupRun(UiServices& ui, ArchiveOptions options)
    : ui_(ui), options_(std::move(options)) {}

BackupOutcome BackupRun::run(const std::vector<std::string>& items) {
  BackupOutcome outcome;
  ArchiveOptions options = options_;
  // Clamped before the cast, which would otherwise wrap: 70000 items give 65535, not 4464.
  options.fileCount = static_cast<std::uint16_t>(
      std::min<std::size_t>(items.size(), std::numeric_limits<std::uint16_t>::max()));
  // A known total of 0 counts as known too, so the items are not looked at here.
  if (knownTotal_) {
    options.totalBytes = *knownTotal_;
  } else {
    for (const std::string& path : items) options.totalBytes += fileSize(path).value_or(0);
  }
  Archive archive(ui_, std::move(options));
  if (archive.declined()) {
    outcome.end = BackupEnd::Cancelled;
    return outcome;
  }
  archive.workAhead(items, options_.threads);
  outcome.notAccessible = passedOver_;
  bool skipAll = askNoMore_;  // "Oui à tout": pass over every further file that cannot be stored
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& path = items[i];
    if (repaint_) repaint_();
    const AddFileResult result = archive.AddFile(path);
    if (result == AddFileResult::Done) {
      if (!path.empty() && path.back() != '\\') {
        ++outcome.filesWritten;
        // The length the writer found, else (a link, a device) the item's as it is now.
        const auto length = archive.lastLength();
        outcome.bytesWritten += length ? *length : fileSize(path).value_or(0);
      }
      continue;
    }
    if (result == AddFileResult::Stop) {
      ui_.notify({NoticeKind::BackupStopped, path});
      ui_.messageBox(tx("Backup interrompu"), tx("Erreur !!!"), Buttons::Ok, Icon::Warning);
      ui_.setWaitCursor(true);
      outcome.end = BackupEnd::Stopped;
      break;
    }
    outcome.notAccessible.push_back(path);
    // Set before the box opens, because currentCause() is meant to be read while the question
    // stands.
    currentCause_ = archive.lastCause();
    outcome.notStored.push_back({path, currentCause_});
    if (skipAll) continue;
    ui_.notify({NoticeKind::ItemNotAccessible, path});
    const Answer answer =
        ui_.messageBox(fillIn(tx("Impossible d'accèder au fichier:\n%1\n\nVoulez-vous passer au "
                                 "fichier suivant ?"),
                              DosPath::fileName(path)),
                       tx("Erreur !!!"), Buttons::YesAllNo, Icon::Warning);
    ui_.setWaitCursor(true);
    if (answer == Answer::All) {
      skipAll = true;
    } else if (answer != Answer::Yes) {
      // Any answer but All and Yes ends the loop; the item asked about is already in both lists.
      outcome.end = BackupEnd::Declined;
      break;
    }
  }
  if (repaint_) repaint_();
  outcome.finished = archive.Finish();
  outcome.disks = archive.volumesWritten();
  outcome.changed = archive.changedWhileRead();
  outcome.sameNames = archive.sameNames().count();
  outcome.sameNamesListed = archive.sameNames().listed();
  outcome.compressionEndedBy = archive.compressionEndedBy();
  outcome.rawAfterCompression = archive.rawAfterCompression();
  // The local options were moved into the archive, so the letter comes from the member.
  outcome.mediumOut = DriveTable::handBack(options_.driveLetter);
  // Files passed over without a question are named once the set is written.
  if (skipAll) {
    ui_.messageBox(skippedList(outcome.notAccessible), tx("Backup"), Buttons::Ok, Icon::Warning);
    ui_.setWaitCursor(true);
  }
  return outcome;
}

}  // namespace pavek
