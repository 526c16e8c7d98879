#include "shell/frame_strings.h"

#include <QFile>
#include <QHash>

#include "mainwindow/resources_init.h"

namespace pavek {

namespace {

QHash<int, QString> load() {
  initResources();
  QHash<int, QString> table;
  QFile file(QStringLiteral(":/pavek/strings/frame_fr.txt"));
  if (!file.open(QIODevice::ReadOnly)) return table;
  // One string a line: its number, a tab, the text (kept with its blanks).
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const qsizetype tab = raw.indexOf('\t');
    if (tab <= 0) continue;
    bool ok = false;
    const int id = raw.left(tab).toInt(&ok);
    if (ok) table.insert(id, QString::fromUtf8(raw.mid(tab + 1)));
  }
  return table;
}

}  // namespace

QString FrameStrings::get(int id) {
  static const QHash<int, QString> table = load();
  return table.value(id);
}

}  // namespace pavek
