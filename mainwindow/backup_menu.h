#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace pavek {

class MainCommands;

// The "&Backup" menu beside menu 300: "Exclure..." (what backups leave out, kept between runs)
// and the status bar's words about it.
class BackupMenu : public QObject {
  Q_OBJECT

 public:
  BackupMenu(MainCommands& commands, QWidget* dialog);
  ~BackupMenu() override;
  BackupMenu(const BackupMenu&) = delete;
  BackupMenu& operator=(const BackupMenu&) = delete;

  QMenu* Menu() const { return menu_; }
  QAction* ExcludeAction() const { return exclude_; }
  QAction* CompareAction() const { return compare_; }
  QAction* SinceAction() const { return since_; }
  // "Appliquer les suppressions", checkable: restores of incremental sets with the tree also
  // remove what was deleted since their reference. Kept between runs.
  QAction* DeletionsAction() const { return deletions_; }
  // The status bar's words about the exclusions and the reference of incremental backups;
  // empty while neither is active.
  const QString& StatusText() const { return status_; }

  // "Exclure...": the dialog, then the settings kept and applied.
  void Exclude();
  // "Depuis un backup...": the dialog, then the set read from the drive chosen (or back to
  // full backups), and the status bar told.
  void SinceBackup();
  // Reads the reference from driveLetter as the dialog's choice does; false when none opened.
  bool takeReference(char driveLetter);
  void forgetReference();
  // "Comparer" (restore mode): the differences between the open set and the folder being
  // browsed, in a list.
  void Compare();
  // The list the last Compare showed (none before).
  QWidget* CompareResult() const { return result_; }
  void setBusy(bool busy);
  // Applies settings read back or chosen, tells the frame and keeps them.
  void applyExclusions(bool keep);

 signals:
  void statusShown(const QString& text);

 private:
  // Tells the frame the status bar's words again.
  void showStatus();

  MainCommands& commands_;
  QWidget* dialog_;
  QMenu* menu_ = nullptr;
  QAction* exclude_ = nullptr;
  QAction* compare_ = nullptr;
  QAction* since_ = nullptr;
  QAction* deletions_ = nullptr;
  QWidget* result_ = nullptr;
  QString status_;
};

}  // namespace pavek
