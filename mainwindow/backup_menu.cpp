/*
 * Builds the backup menu and carries out its actions through the controllers reached from
 * MainCommands, which hold the live settings. The constructor loads the kept settings into those
 * controllers before an action can run. Choosing exclusions, or taking or forgetting a reference,
 * ends in showStatus, which rebuilds one status text from both controllers and emits it. Compare
 * shows its result in a separate dialog.
 */
#include "mainwindow/backup_menu.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "commands/main_commands.h"
#include "mainwindow/exclusions_dialog.h"
#include "mainwindow/increment_dialog.h"
#include "mainwindow/window_settings.h"
#include "platform/drive_table.h"

namespace pavek {

BackupMenu::BackupMenu(MainCommands& commands, QWidget* dialog)
    : QObject(dialog), commands_(commands), dialog_(dialog) {
  // No child of the dialog: its controls are the template's.
  menu_ = new QMenu(tr("&Backup"));
  menu_->setObjectName(QStringLiteral("backupMenu"));
  exclude_ = menu_->addAction(tr("&Exclure..."));
  exclude_->setObjectName(QStringLiteral("exclude"));
  connect(exclude_, &QAction::triggered, this, &BackupMenu::Exclude);
  since_ = menu_->addAction(tr("&Depuis un backup..."));
  since_->setObjectName(QStringLiteral("sinceBackup"));
  connect(since_, &QAction::triggered, this, &BackupMenu::SinceBackup);
  deletions_ = menu_->addAction(tr("Appliquer les &suppressions"));
  deletions_->setObjectName(QStringLiteral("applyDeletions"));
  deletions_->setCheckable(true);
  deletions_->setStatusTip(
      tr("À la restauration d'un backup incrémental avec « R/S arbre », "
         "supprime aussi ce qu'il dit supprimé depuis le backup qu'il suit"));
  // Set before toggled is connected, so loading the kept value does not write it straight back;
  // the next line must therefore hand it to the restore mode itself.
  deletions_->setChecked(WindowSettings::applyDeletions());
  commands_.restoreMode().setApplyDeletions(deletions_->isChecked());
  connect(deletions_, &QAction::toggled, this, [this](bool on) {
    commands_.restoreMode().setApplyDeletions(on);
    WindowSettings::setApplyDeletions(on);
  });
  commands_.increment().setChecksum(WindowSettings::incrementChecksum());
  compare_ = menu_->addAction(tr("&Comparer"));
  compare_->setObjectName(QStringLiteral("compare"));
  connect(compare_, &QAction::triggered, this, &BackupMenu::Compare);
  // Comparer needs an open set.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    compare_->setEnabled(commands_.compare().available());
    // A reference is read for backups, which restore mode does not make.
    since_->setEnabled(!commands_.restoreMode().inRestoreMode());
  });
  // These settings were just read, so they are shown but not saved again. Nothing can be connected
  // to statusShown yet; the starting words have to be read through StatusText().
  commands_.exclusions().apply(ExclusionsDialog::load());
  applyExclusions(false);
}

BackupMenu::~BackupMenu() {
  // The menu has no parent to delete it; its actions belong to it and go with it.
  delete menu_;
}

void BackupMenu::Exclude() {
  ExclusionsDialog dialog(commands_.exclusions().settings(), dialog_);
  if (dialog.exec() != QDialog::Accepted) return;
  commands_.exclusions().apply(dialog.settings());
  applyExclusions(true);
}

// The controller must already hold the new settings: this only saves them, if asked, and refreshes
// the status.
void BackupMenu::applyExclusions(bool keep) {
  const auto& settings = commands_.exclusions().settings();
  if (keep) ExclusionsDialog::save(settings);
  showStatus();
}

void BackupMenu::showStatus() {
  status_ =
      QString::fromStdString(ExclusionsController::statusText(commands_.exclusions().settings()));
  const QString increment = QString::fromStdString(commands_.increment().statusText());
  // Two texts are joined with " ; " and one alone gets no separator. With neither, the empty text
  // is still emitted, so a listener can clear the earlier words.
  if (!increment.isEmpty()) {
    status_ = status_.isEmpty() ? increment : status_ + QStringLiteral(" ; ") + increment;
  }
  emit statusShown(status_);
}

void BackupMenu::SinceBackup() {
  IncrementDialog dialog(DriveTable::current().driveEntries(),
                         QString::fromStdString(commands_.increment().statusText()), dialog_);
  dialog.setChecksum(commands_.increment().checksum());
  if (dialog.exec() != QDialog::Accepted) return;
  // Kept on every accepted dialog, even when the choice below changes no reference, as with Drive
  // and a letter of 0.
  commands_.increment().setChecksum(dialog.checksum());
  WindowSettings::setIncrementChecksum(dialog.checksum());
  if (dialog.choice() == IncrementDialog::Choice::Full) {
    forgetReference();
  } else if (dialog.choice() == IncrementDialog::Choice::Drive && dialog.driveLetter() != 0) {
    takeReference(dialog.driveLetter());
  }
}

bool BackupMenu::takeReference(char driveLetter) {
  const bool taken = commands_.increment().chooseReference(driveLetter);
  showStatus();
  return taken;
}

void BackupMenu::forgetReference() {
  commands_.increment().forget();
  showStatus();
}

void BackupMenu::Compare() {
  const std::vector<std::string> lines = commands_.compare().Compare();
  // Tested after the run: without an open set, an empty list would otherwise be shown as no
  // difference found. The previous result window then stays.
  if (!commands_.compare().available()) return;
  // Closing the dialog only hides it, so result_ stays valid until it is replaced here.
  delete result_;
  auto* box = new QDialog(dialog_);
  result_ = box;
  box->setObjectName(QStringLiteral("compareResult"));
  box->setWindowTitle(tr("Comparer"));
  auto* layout = new QVBoxLayout(box);
  const QString folder = QString::fromStdString(commands_.compare().comparedFolder());
  // The count is filled in before the folder, so a %1 inside the folder's name is not taken for a
  // marker.
  layout->addWidget(new QLabel(
      lines.empty() ? tr("Aucune différence entre le backup et %1.").arg(folder)
                    : tr("%1 différence(s) entre le backup et %2 :").arg(lines.size()).arg(folder),
      box));
  auto* list = new QListWidget(box);
  list->setObjectName(QStringLiteral("differences"));
  for (const auto& line : lines) list->addItem(QString::fromStdString(line));
  list->setVisible(!lines.empty());
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
  connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
  layout->addWidget(buttons);
  box->resize(560, lines.empty() ? 120 : 360);
  box->open();  // the window stays usable beside it
}

void BackupMenu::setBusy(bool busy) {
  menu_->setEnabled(!busy);
  menu_->menuAction()->setEnabled(!busy);
  for (QAction* action : menu_->actions()) action->setEnabled(!busy);
  // The loop has just enabled every action, so this one is put back to what the open set allows;
  // since_ is corrected when the menu next opens.
  if (!busy) compare_->setEnabled(commands_.compare().available());
}

}  // namespace pavek
