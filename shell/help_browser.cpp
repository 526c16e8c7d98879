/*
 * Puts a generated notice in place of a help page that yields no content. QTextBrowser calls
 * loadResource for what it opens, and an invalid or empty answer for an HTML page is replaced by
 * missingPage.
 */
#include "shell/help_browser.h"

#include <QTextDocument>

#include "shell/help_topics.h"

namespace pavek {

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpBrowser"));
  // Every page is ours; nothing is handed to another program.
  setOpenExternalLinks(false);
  setOpenLinks(true);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  QVariant resource = QTextBrowser::loadResource(type, name);
  // Images and style sheets pass through as they are; an HTML notice could not stand in for them.
  if (type != QTextDocument::HtmlResource) return resource;
  const bool empty = !resource.isValid() || (resource.typeId() == QMetaType::QByteArray &&
                                             resource.toByteArray().isEmpty());
  if (empty) return missingPage(name);
  return resource;
}

QString HelpBrowser::missingPage(const QUrl& name) {
  const QString title = tr("Page introuvable");
  // The four texts are filled in by one arg() call, so a percent sequence in the page name, such
  // as %20, is not taken for a marker.
  return QStringLiteral(
             "<html><head><title>%1</title></head><body><h2>%1</h2><p>%2</p>"
             "<p><a href=\"%3\">%4</a></p></body></html>")
      .arg(title,
           tr("Cette page de l'aide n'existe pas&nbsp;: %1").arg(name.toString().toHtmlEscaped()),
           help_topics::contentsPage().toString(), tr("Retour au sommaire"));
}

}  // namespace pavek
