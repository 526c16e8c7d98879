#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pavek {

struct BackupOutcome;

// The figures of a backup or a restore that has ended, as the controllers fill them, and the
// French texts of the box and of the one-line notification that tell them.
struct JobSummary {
  enum class Kind { Backup, Restore };
  struct LeftOut {
    std::string path;
    std::string cause;  // empty: not readable
  };

  Kind kind = Kind::Backup;
  bool stopped = false;      // the user stopped it, or said not to go on
  std::uint64_t files = 0;   // written, or restored
  std::uint64_t bytes = 0;   // of those files
  int disks = 0;             // backup: volumes written
  std::int64_t seconds = 0;  // from the first disk to the end
  std::vector<LeftOut> leftOut;
  std::uint64_t damaged = 0;   // restore: entries that could not be restored
  std::uint64_t replaced = 0;  // restore: files that took the place of one of the same name
  std::string replacedNames;   // restore: those names, listed for the box
  bool diskReleased = false;   // the last disk may be taken out
  // An incremental backup names the set it follows ("pak"), a restore of one that set and its
  // identifier; empty otherwise. deleted: files of that set gone since (a restore in the
  // window does not remove them).
  std::string reference;
  std::uint64_t unchanged = 0;       // files the reference holds as they are: not written
  std::uint64_t deleted = 0;         // files of the reference gone since: recorded as deleted
  std::uint64_t deletedFolders = 0;  // its folders gone since, recorded as well
  // (A restore that applied the deletions counts in both what it removed.)
  // restore: the deletions were applied to the destination; what was left, each a line.
  bool deletionsApplied = false;
  std::vector<std::string> deletionProblems;
  // restore: the deletions were asked for, but the entries were restored without the tree.
  bool deletionsNeedTree = false;

  // At most this many left-out files are named in the box; the rest are counted.
  static constexpr std::size_t kListedLeftOut = 10;

  std::string title() const;
  // Several lines, for the box.
  std::string text() const;
  // One line, for a desktop notification.
  std::string line() const;

  static JobSummary ofBackup(const BackupOutcome& outcome, std::int64_t seconds);

 private:
  // The lines of a restore of an incremental set about what was deleted since its reference.
  std::string restoreDeletionsText() const;
};

// "512 octets", "12 Ko", "1,2 Mo", "3,40 Go".
std::string readableSize(std::uint64_t bytes);
// "0:42", "12:05", "1:02:03".
std::string readableDuration(std::int64_t seconds);

}  // namespace pavek
