/*
 * Turns context numbers and file names into qrc addresses inside the help folder of the window's
 * language. Only allPages looks at what the folder holds; the other functions build an address
 * without checking that the page exists.
 */
#include "shell/help_topics.h"

#include <QDir>
#include <array>

#include "shell/window_language.h"

namespace pavek::help_topics {

namespace {

struct Topic {
  int context;
  const char* page;
};

constexpr std::array<Topic, 6> kTopics = {{
    {301, "renommer-fichiers.html"},
    {302, "effacer-fichiers.html"},
    {303, "nouveau-repertoire.html"},
    {304, "voir-attributs.html"},
    {305, "copier-fichiers.html"},
    {306, "deplacer-fichiers.html"},
}};

QUrl pageUrl(const QString& name) {
  // The parts are joined without separators, so the folder must begin with a colon and end with a
  // slash.
  return QUrl(QStringLiteral("qrc") + WindowLanguage::helpFolder() + name);
}

}  // namespace

QUrl contentsPage() {
  return pageUrl(QStringLiteral("sommaire.html"));
}

// For example, 304 gives voir-attributs.html, while 307 matches no entry and gives nullopt.
std::optional<QUrl> topicPage(int context) {
  for (const Topic& topic : kTopics) {
    if (topic.context == context) return pageUrl(QString::fromLatin1(topic.page));
  }
  return std::nullopt;
}

QList<QUrl> allPages() {
  QList<QUrl> pages{contentsPage()};
  const QStringList names =
      QDir(WindowLanguage::helpFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
  for (const QString& name : names) {
    const QUrl url = pageUrl(name);
    // The contents page is already first in the list, and the folder listing can find it again.
    if (url != contentsPage()) pages << url;
  }
  return pages;
}

}  // namespace pavek::help_topics
