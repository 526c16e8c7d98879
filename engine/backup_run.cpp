#include "backup_run.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "archive.h"
#include "dos_path.h"

namespace pavek {

BackupRun::BackupRun(UiServices& ui, ArchiveOptions options)
    : ui_(ui), options_(std::move(options)) {}

BackupOutcome BackupRun::run(const std::vector<std::string>& items) {
  BackupOutcome outcome;
  ArchiveOptions options = options_;
  options.fileCount = static_cast<std::uint16_t>(
      std::min<std::size_t>(items.size(), std::numeric_limits<std::uint16_t>::max()));
  Archive archive(ui_, std::move(options));
  for (const std::string& path : items) {
    if (repaint_) repaint_();
    const AddFileResult result = archive.AddFile(path);
    if (result == AddFileResult::Done) continue;
    if (result == AddFileResult::Stop) {
      ui_.messageBox("Backup interrompu", "Erreur !!!", Buttons::Ok, Icon::Warning);
      ui_.setWaitCursor(true);
      outcome.end = BackupEnd::Stopped;
      break;
    }
    outcome.notAccessible.push_back(path);
    const Answer answer =
        ui_.messageBox("Impossible d'accèder au fichier:\n" + std::string(DosPath::fileName(path)) +
                           "\n\nVoulez-vous passer au fichier suivant ?",
                       "Erreur !!!", Buttons::YesNo, Icon::Warning);
    ui_.setWaitCursor(true);
    if (answer != Answer::Yes) {
      outcome.end = BackupEnd::Declined;
      break;
    }
  }
  if (repaint_) repaint_();
  outcome.finished = archive.Finish();
  return outcome;
}

}  // namespace pavek
