/*
 * Checks the help pages built into the program and the window that shows them. The topic tests
 * read the pages straight from the resources, matching titles to menu commands and following the
 * links between pages. The viewer tests then move through the same pages with its buttons and
 * watch the history, including what happens when a page does not exist.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "shell/help_browser.h"
#include "shell/help_topics.h"
#include "shell/help_viewer.h"

namespace pavek {
namespace {

QString pageText(const QUrl& page) {
  // A qrc URL has the path "/..." and QFile opens the same resource as ":/...", hence the colon in
  // front. A page that cannot be opened gives an empty string, which the callers' checks report as
  // a failure.
  QFile file(QLatin1Char(':') + page.path());
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

TEST(HelpTopics, ContentsAndEveryMenuCommandHaveAPageWithItsTitle) {
  EXPECT_FALSE(pageText(help_topics::contentsPage()).isEmpty());
  // Each topic is titled with its menu entry, as "Gest. Fichier" shows it.
  const std::pair<int, const char*> topics[] = {
      {302, "Efface fichier(s)."},  {306, "Déplace fichier(s)."}, {305, "Copie fichier(s)."},
      {301, "Renommer fichier(s)"}, {303, "Nouveau répertoire."}, {304, "Voir attributs."},
  };
  for (const auto& [context, title] : topics) {
    SCOPED_TRACE(context);
    const std::optional<QUrl> page = help_topics::topicPage(context);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(pageText(*page).contains(
        QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(title))));
  }
  // Numbers outside the table give no page: 300 is the menu itself and 307 lies just past its last
  // command.
  for (int context : {0, 124, 300, 307, 998})
    EXPECT_FALSE(help_topics::topicPage(context).has_value());
}

TEST(HelpTopics, EveryPageHasATitleAndEveryLinkLeadsToAPage) {
  const QList<QUrl> pages = help_topics::allPages();
  ASSERT_GE(pages.size(), 16);
  EXPECT_EQ(pages.first(), help_topics::contentsPage());
  QSet<QString> names;
  for (const QUrl& page : pages) names.insert(page.fileName());
  // The group captures the link's target, which is compared with bare file names. A link with a
  // folder or an anchor in it would therefore fail, even if a browser could follow it.
  const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
  QSet<QString> linked;
  for (const QUrl& page : pages) {
    SCOPED_TRACE(page.toString().toStdString());
    const QString text = pageText(page);
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<title>[^<]+</title>")).match(text).hasMatch());
    for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
      const QString target = match.captured(1);
      EXPECT_TRUE(names.contains(target)) << target.toStdString();
      // Collected over all pages, so the loop at the end can find a page that nothing links to.
      // The contents page has to be linked as well.
      linked.insert(target);
    }
  }
  // Every page can be reached from another one.
  for (const QString& name : names) EXPECT_TRUE(linked.contains(name)) << name.toStdString();
}

TEST(HelpViewer, BackForwardAndContents) {
  HelpViewer viewer;
  // The viewer is a separate window that does not block the others, and without WA_QuitOnClose an
  // open help window does not keep the program running after its main window has closed.
  EXPECT_EQ(viewer.parentWidget(), nullptr);
  EXPECT_FALSE(viewer.isModal());
  EXPECT_FALSE(viewer.testAttribute(Qt::WA_QuitOnClose));
  viewer.showContents();
  ASSERT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.currentPage(), help_topics::contentsPage());
  EXPECT_EQ(viewer.pageTitle(), QStringLiteral("Sommaire"));
  EXPECT_TRUE(viewer.windowTitle().contains(QStringLiteral("Sommaire")));
  EXPECT_FALSE(viewer.BackButton()->isEnabled());
  EXPECT_FALSE(viewer.ForwardButton()->isEnabled());

  // The history now holds contents and erase. Back and Forward move between the two without adding
  // to it.
  viewer.showTopic(302);
  const QUrl erase = *help_topics::topicPage(302);
  EXPECT_EQ(viewer.currentPage(), erase);
  EXPECT_EQ(viewer.pageTitle(), QStringLiteral("Efface fichier(s)."));
  // Asserted because click() does nothing on a disabled button, and the page checks after it would
  // then mislead.
  ASSERT_TRUE(viewer.BackButton()->isEnabled());
  viewer.BackButton()->click();
  EXPECT_EQ(viewer.currentPage(), help_topics::contentsPage());
  ASSERT_TRUE(viewer.ForwardButton()->isEnabled());
  viewer.ForwardButton()->click();
  EXPECT_EQ(viewer.currentPage(), erase);
  viewer.ContentsButton()->click();
  EXPECT_EQ(viewer.currentPage(), help_topics::contentsPage());
  // The contents button goes on to a new entry instead of rewinding the history, so there is still
  // a page to go back to.
  EXPECT_TRUE(viewer.BackButton()->isEnabled());
}

TEST(HelpViewer, APageThatCannotBeShownGivesANoticeAndTheWayBack) {
  HelpViewer viewer;
  // A topic number without a page still opens the window, with a notice in place of the text.
  viewer.showTopic(999);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.pageTitle(), QStringLiteral("Page introuvable"));
  // Set on the browser directly, past showTopic, as a broken link would do it; the notice must
  // come from the browser itself.
  viewer.Browser()->setSource(QUrl(QStringLiteral("qrc:/pavek/help/absente.html")));
  EXPECT_EQ(viewer.pageTitle(), QStringLiteral("Page introuvable"));
  EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("Retour au sommaire")));
  viewer.ContentsButton()->click();
  EXPECT_EQ(viewer.pageTitle(), QStringLiteral("Sommaire"));
}

}  // namespace
}  // namespace pavek
