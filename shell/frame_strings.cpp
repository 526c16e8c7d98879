/*
 * Looks up a text by number in a tab-separated resource and passes it through Qt's translation.
 * The resource is read once, at the first request, while the translation is looked up at each
 * call. The French text itself is the translation key, so a text changed in the resource no longer
 * finds its old translation and appears in French.
 */
#include "shell/frame_strings.h"

#include <QCoreApplication>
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
    // Skips a line without a tab (-1) and one that starts with it (0), which have no number to
    // parse.
    if (tab <= 0) continue;
    bool ok = false;
    const int id = raw.left(tab).toInt(&ok);
    // If a number occurs twice, the later line wins.
    if (ok) table.insert(id, QString::fromUtf8(raw.mid(tab + 1)));
  }
  return table;
}

}  // namespace

namespace {

// The table's texts, named here so that they reach the translation.
[[maybe_unused]] constexpr const char* kTranslated[] = {
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Changer la taille de la fenêtre."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Déplacer la fenêtre."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Réduire en un icône."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Elargir la fenêtre à sa taille maximum."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Passer à la fenêtre suivante."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Fermer la fenêtre."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Revenir à la taille précédente."),
    QT_TRANSLATE_NOOP("pavek::FrameStrings", "Ouvrir la liste des tâches"),
};

}  // namespace

QString FrameStrings::get(int id) {
  static const QHash<int, QString> table = load();
  const QString text = table.value(id);
  // An unknown number gives an empty string, which is answered without asking the translator.
  if (text.isEmpty()) return text;
  return QCoreApplication::translate("pavek::FrameStrings", text.toUtf8().constData());
}

}  // namespace pavek
