#include "mainwindow/backup_menu.h"

#include <QAction>
#include <QMenu>

#include "commands/main_commands.h"
#include "mainwindow/exclusions_dialog.h"

namespace pavek {

BackupMenu::BackupMenu(MainCommands& commands, QWidget* dialog)
    : QObject(dialog), commands_(commands), dialog_(dialog) {
  // No child of the dialog: its controls are the template's.
  menu_ = new QMenu(QStringLiteral("&Backup"));
  menu_->setObjectName(QStringLiteral("backupMenu"));
  exclude_ = menu_->addAction(QStringLiteral("&Exclure..."));
  exclude_->setObjectName(QStringLiteral("exclude"));
  connect(exclude_, &QAction::triggered, this, &BackupMenu::Exclude);
  commands_.exclusions().apply(ExclusionsDialog::load());
  applyExclusions(false);
}

BackupMenu::~BackupMenu() {
  delete menu_;
}

void BackupMenu::Exclude() {
  ExclusionsDialog dialog(commands_.exclusions().settings(), dialog_);
  if (dialog.exec() != QDialog::Accepted) return;
  commands_.exclusions().apply(dialog.settings());
  applyExclusions(true);
}

void BackupMenu::applyExclusions(bool keep) {
  const auto& settings = commands_.exclusions().settings();
  if (keep) ExclusionsDialog::save(settings);
  status_ = QString::fromStdString(ExclusionsController::statusText(settings));
  emit statusShown(status_);
}

void BackupMenu::setBusy(bool busy) {
  menu_->setEnabled(!busy);
  menu_->menuAction()->setEnabled(!busy);
  for (QAction* action : menu_->actions()) action->setEnabled(!busy);
}

}  // namespace pavek
