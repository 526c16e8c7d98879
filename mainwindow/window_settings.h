#pragma once

#include <QByteArray>
#include <QString>

class QVariant;

namespace pavek {

// What the window keeps between runs, in the desktop's configuration folder
// ($XDG_CONFIG_HOME/pavek/pavek.ini): the last folder browsed on each drive, the folder of the
// last selection file, the frame's place and size, and the choices of incremental backups. The
// option boxes are not kept. Off until
// the program turns it on, so that a window made by a test leaves nothing behind.
class WindowSettings {
 public:
  static void enable(bool on);
  static bool enabled();

  // A DOS directory ("c:\docs\sub"); empty when none is kept.
  static QString folder(char drive);
  static void setFolder(char drive, const QString& dosPath);
  // A host folder; empty when none is kept.
  static QString selectionFolder();
  static void setSelectionFolder(const QString& hostFolder);
  // The choices of incremental backups and their restores.
  static bool incrementChecksum();
  static void setIncrementChecksum(bool on);
  static bool applyDeletions();
  static void setApplyDeletions(bool on);
  static QByteArray geometry();
  static void setGeometry(const QByteArray& geometry);

 private:
  static QString read(const QString& key);
  static void write(const QString& key, const QVariant& value);
};

}  // namespace pavek
