#pragma once

#include <cstddef>
#include <string>

#include "cli/cli_ui.h"
#include "cli/unreadable_sources.h"
#include "engine/backup_run.h"

namespace pavek::cli {

// What `backup` says on stderr beside the engine's own messages: the cause of a file it could
// not store or a disk it could not write, and the summary once the set is finished.
class BackupReport {
 public:
  // The filter that adds its cause to "cannot access" and "write error" messages. runner is
  // read when a message comes (it is set once the run exists); volumeFolder is where volumes
  // are written; tree and noChecksums say how long an entry name may be.
  static CliUi::MessageFilter causes(const BackupRun* const& runner, std::string volumeFolder,
                                     bool tree, bool noChecksums);
  // Tells what the outcome holds beyond the messages, with what could not be read before the
  // run; false when the backup failed.
  static bool tell(const BackupOutcome& outcome, const UnreadableSources& unreadable);
  // How many files and folders could not be read.
  static void tellUnreadable(const UnreadableSources& unreadable, std::size_t notStored = 0);
  // Room a disk needs to take the set on: a block and the end record.
  static constexpr std::uint64_t kDiskRoom = 2048;
};

}  // namespace pavek::cli
