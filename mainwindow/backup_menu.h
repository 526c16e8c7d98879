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
  // The status bar's words about the exclusions; empty while none is active.
  const QString& StatusText() const { return status_; }

  // "Exclure...": the dialog, then the settings kept and applied.
  void Exclude();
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
  MainCommands& commands_;
  QWidget* dialog_;
  QMenu* menu_ = nullptr;
  QAction* exclude_ = nullptr;
  QAction* compare_ = nullptr;
  QWidget* result_ = nullptr;
  QString status_;
};

}  // namespace pavek
