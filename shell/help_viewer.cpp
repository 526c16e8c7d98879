/*
 * Shows help pages in a separate window built around a HelpBrowser. Requests for the contents or a
 * topic both go through present, which loads the page if needed and brings the window forward. The
 * browser keeps the history, and its signals drive the buttons and the window title.
 */
#include "shell/help_viewer.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/help_browser.h"
#include "shell/help_topics.h"
#include "shell/window_language.h"

namespace pavek {

namespace {

// Shown for a context number that has no page.
QString unknownTopicUrl(int context) {
  // When the folder has no such page, HelpBrowser shows its notice instead. Context 999, for
  // instance, asks for rubrique-999.html.
  return QStringLiteral("qrc%1rubrique-%2.html").arg(WindowLanguage::helpFolder()).arg(context);
}

}  // namespace

HelpViewer::HelpViewer()
    : QWidget(nullptr, Qt::Window),
      browser_(new HelpBrowser(this)),
      contents_(new QPushButton(tr("&Sommaire"), this)),
      back_(new QPushButton(tr("< &Précédent"), this)),
      forward_(new QPushButton(tr("S&uivant >"), this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowIcon(QIcon(QStringLiteral(":/pavek/icon/window_icon.png")));
  // The help goes when the program ends; it never keeps the program alive on its own.
  setAttribute(Qt::WA_QuitOnClose, false);
  contents_->setObjectName(QStringLiteral("helpContents"));
  back_->setObjectName(QStringLiteral("helpBack"));
  forward_->setObjectName(QStringLiteral("helpForward"));
  // There is no history yet; from the first page on, the browser's availability signals switch
  // both buttons.
  back_->setEnabled(false);
  forward_->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents_);
  buttons->addWidget(back_);
  buttons->addWidget(forward_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);

  connect(contents_, &QPushButton::clicked, this,
          [this] { browser_->setSource(help_topics::contentsPage()); });
  connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
  // This also covers links followed inside a page and the back and forward buttons, which do not
  // go through present.
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::followTitle);
  resize(660, 560);
  // No page is loaded at this point, so the window starts with the plain title.
  followTitle();
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::showContents() {
  present(help_topics::contentsPage());
}

void HelpViewer::showTopic(int context) {
  // An unknown number still opens the window, with an address of its own, so the request does not
  // go unanswered.
  present(help_topics::topicPage(context).value_or(QUrl(unknownTopicUrl(context))));
}

QUrl HelpViewer::currentPage() const {
  return browser_->source();
}

QString HelpViewer::pageTitle() const {
  return browser_->documentTitle();
}

void HelpViewer::present(const QUrl& page) {
  // A page already shown is not set again, which would scroll the reader back to its top.
  if (browser_->source() != page) browser_->setSource(page);
  // show() alone would leave a minimized window minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void HelpViewer::followTitle() {
  const QString title = browser_->documentTitle();
  setWindowTitle(title.isEmpty() ? tr("Aide de PAVEK Backup/Restore")
                                 : tr("Aide de PAVEK Backup/Restore - %1").arg(title));
}

}  // namespace pavek
