#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive_options.h"
#include "platform/ui_services.h"

namespace pavek {

// How the loop over the items ended.
enum class BackupEnd {
  Completed,  // every item was handed to the writer
  Stopped,    // the writer asked to stop ("Backup interrompu")
  Declined,   // an item could not be read and the user chose not to go on
  Cancelled,  // the user kept the set the first disk held: nothing was written
};

// One item that could not be stored, and why.
struct NotStored {
  std::string item;   // the selection item (a DOS path)
  std::string cause;  // in French; empty when nothing more is known than that it was unreadable
};

struct BackupOutcome {
  BackupEnd end = BackupEnd::Completed;
  // Items that could not be stored and were passed over, in list order.
  std::vector<std::string> notAccessible;
  // Whether the catalogue and the end record were written, so that the set can be read.
  bool finished = false;
  // With compression tried until a file does not shrink: that file (a DOS path), and how
  // many files after it were stored without compression.
  std::optional<std::string> compressionEndedBy;
  std::uint32_t rawAfterCompression = 0;
  // A medium this program had mounted was unmounted once the set was written: the person may
  // take the disk out ("Vous pouvez retirer le disk.").
  bool mediumOut = false;
  // The items of notAccessible with their causes, for an end-of-backup list.
  std::vector<NotStored> notStored;
  // Files that changed while they were read, again when read once more: stored as last read.
  std::vector<std::string> changed = {};
  // Without the tree, how many files took a name an earlier one had, and which names.
  std::size_t sameNames = 0;
  std::string sameNamesListed = {};
  // What was written, for the end-of-job box.
  std::size_t filesWritten = 0;
  std::uint64_t bytesWritten = 0;
  int disks = 0;
};

// One Backup command's writing: constructs the writer, hands it every item in order, tells the
// user how an item ended where the command must, and finishes the set, also after a stop.
class BackupRun {
 public:
  BackupRun(UiServices& ui, ArchiveOptions options);

  // The bytes of all the items, for the progress figures, when the caller knows them already
  // (0 when it shows none): run() then does not look at every item first.
  void totalKnown(std::uint64_t bytes) { knownTotal_ = bytes; }

  // Called before each item and once more before the set is finished; the dialog repaints
  // itself there.
  void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

  // items are DOS paths of selection items (files, and empty-directory items ending with a
  // backslash). The file gauge counts them: options.fileCount is taken from their number.
  // An item that cannot be stored asks whether to go on: "Oui" passes over it, "Oui à tout"
  // over it and every later one without asking (they are listed once the set is finished),
  // "Non" ends the backup.
  BackupOutcome run(const std::vector<std::string>& items);

  // What was left out before the writing (it could not be read when the list was built):
  // named first in the outcome and the closing list; with askNoMore ("Oui à tout" was
  // answered already) no item asks.
  void passOver(std::vector<std::string> lines, bool askNoMore) {
    passedOver_ = std::move(lines);
    askNoMore_ = askNoMore;
  }

  // The closing list of skipped items: at most kListedSkips paths (a long one cut to its
  // drive and last bytes), then how many more.
  static constexpr std::size_t kListedSkips = 20;
  static std::string skippedList(const std::vector<std::string>& paths);

  // While run() asks about an item it could not store: why, as the writer knows it (empty
  // when it knows no more than that the file could not be read).
  const std::string& currentCause() const { return currentCause_; }

 private:
  UiServices& ui_;
  ArchiveOptions options_;
  std::function<void()> repaint_;
  std::string currentCause_;
  std::vector<std::string> passedOver_;
  bool askNoMore_ = false;
  std::optional<std::uint64_t> knownTotal_;
};

}  // namespace pavek
