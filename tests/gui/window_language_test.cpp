/*
 * Checks what the window says in French and in English, and that the help pages and the
 * translation file keep pace with the code. windowTexts builds the windows anew and collects their
 * captions under fixed keys, and the map is compared whole with kFrench or kEnglish. One test does
 * this in child processes whose environment selects the language; three others install English in
 * this process through LanguageScope, which has to happen before the window under test is built.
 * The last test reads the translation file as XML and compares it with a copy refreshed by the
 * update script.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <set>

#include "mainwindow/backup_menu.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "progress/progress_figures.h"
#include "progress/t_install_window.h"
#include "scripted_ui.h"
#include "shell/frame_strings.h"
#include "shell/help_topics.h"
#include "shell/help_viewer.h"
#include "shell/sdi_dec_frame.h"
#include "shell/window_language.h"
#include "test_directory.h"

namespace pavek {
namespace {

using Texts = std::map<std::string, std::string>;

// A language for one test; French, the suite's own, comes back after it.
class LanguageScope {
 public:
  explicit LanguageScope(UiLanguage language) { WindowLanguage::install(language); }
  // French is put back whatever was installed before, so scopes must not be nested: the end of an
  // inner one would leave French in force for the rest of the outer one.
  ~LanguageScope() { WindowLanguage::install(UiLanguage::French); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

QString resourceText(const QUrl& page) {
  // A page such as qrc:/pavek/help/pavek-cli.html has the path /pavek/help/pavek-cli.html, and
  // QFile finds a resource under that path with a colon in front.
  QFile file(QLatin1Char(':') + page.path());
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

QString pageTitle(const QUrl& page) {
  // An unreadable page yields an empty text here, so it ends as an empty title just like a page
  // without one.
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(resourceText(page));
  return match.hasMatch() ? match.captured(1) : QString();
}

// What a person reads first in each part of the window, built anew in the language installed.
Texts windowTexts() {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QStringLiteral("PAVEK Backup/Restore"));
  pavekTDLGClient& dialog = *frame.Client();
  Texts out;
  // Conversion to std::string gives UTF-8, the encoding in which the child process also writes its
  // texts.
  const auto put = [&out](const char* key, const QString& text) { out[key] = text.toStdString(); };
  put("backup", dialog.Button(ControlId::Backup)->text());
  put("about", dialog.Button(ControlId::About)->text());
  put("load", dialog.Button(ControlId::LoadSelection)->text());
  put("tree", dialog.TreeCheck()->text());
  put("format", dialog.FormatCheck()->text());
  put("fileMenu", dialog.Menu()->title());
  put("erase", dialog.MenuCommand(MenuCommandId::EraseFiles)->text());
  put("attributes", dialog.MenuCommand(MenuCommandId::ShowAttributes)->text());
  put("backupMenu", dialog.Backups().Menu()->title());
  put("exclude", dialog.Backups().Menu()->actions().value(0)->text());
  put("restoreMode", frame.findChild<QLabel*>(QStringLiteral("modeRestore"))->text());
  put("hint", FrameStrings::get(61536));
  TInstallWindow progress(nullptr);
  // Set before diskText is read below, which then gives "Disk 2".
  progress.setDisk(2);
  put("progress", progress.windowTitle());
  put("stop", progress.findChild<QPushButton*>(QStringLiteral("stop"))->text());
  put("disk", progress.diskText());
  // 1 MB of 4 MB done in 2000 ms is 512 KB/s; the 3 MB left take 6 seconds at that rate, hence
  // 0:06. The expected texts also differ in the decimal sign, 1,0 against 1.0.
  put("figures", ProgressFigures::text(1u << 20, 4u << 20, 2000));
  QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
  // Qt supplies the caption of a standard button, so this entry covers texts that are not written
  // in the window's own code.
  put("yes", box.button(QMessageBox::Yes)->text());
  HelpViewer help;
  put("helpContents", help.findChild<QPushButton*>(QStringLiteral("helpContents"))->text());
  put("helpPage", pageTitle(help_topics::contentsPage()));
  return out;
}

// Maps are equal only when their keys match too, so a new put in windowTexts needs an entry here
// and in kEnglish.
const Texts kFrench = {
    {"backup", "Bac&kup"},
    {"about", "&A propos"},
    {"load", "C&harge select."},
    {"tree", "R/S arbr&e"},
    {"format", "&Formater rap."},
    {"fileMenu", "&Gest. Fichier"},
    {"erase", "&Efface fichier(s)."},
    {"attributes", "&Voir attributs."},
    {"backupMenu", "&Backup"},
    {"exclude", "&Exclure..."},
    {"restoreMode", "Mode restore"},
    {"hint", "Fermer la fenêtre."},
    {"progress", "Install"},
    {"stop", "&Stop"},
    {"disk", "Disk 2"},
    {"figures", "1,0 Mo / 4,0 Mo - 512 Ko/s - reste 0:06"},
    {"yes", "&Oui"},
    {"helpContents", "&Sommaire"},
    {"helpPage", "Sommaire"},
};

// Entries that read the same in both tables, such as "Disk 2", cannot tell the languages apart;
// the others do that.
const Texts kEnglish = {
    {"backup", "Bac&kup"},
    {"about", "&About"},
    {"load", "&Load select."},
    {"tree", "R/S &tree"},
    {"format", "Quick f&ormat"},
    {"fileMenu", "&Files"},
    {"erase", "&Erase file(s)."},
    {"attributes", "&View attributes."},
    {"backupMenu", "&Backup"},
    {"exclude", "&Exclude..."},
    {"restoreMode", "Restore mode"},
    {"hint", "Close the window."},
    {"progress", "Install"},
    {"stop", "&Stop"},
    {"disk", "Disk 2"},
    {"figures", "1.0 MB / 4.0 MB - 512 KB/s - 0:06 left"},
    {"yes", "&Yes"},
    {"helpContents", "&Contents"},
    {"helpPage", "Contents"},
};

// Names the environment variable that carries the path of the output file. Its presence is also
// what tells a child from the parent.
constexpr const char* kChildOutput = "PAVEK_TEST_WINDOW_TEXTS";

Texts readTexts(const QString& path) {
  Texts out;
  QFile file(path);
  // A child that wrote no file gives an empty map, which then fails the comparison with the
  // expected texts.
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    // The first tab ends the key, and later ones would stay in the text. The piece after the last
    // newline has no tab and is skipped. A caption must not contain a line break, or it would be
    // cut there.
    if (tab > 0) out[line.left(tab).toStdString()] = line.mid(tab + 1).toStdString();
  }
  return out;
}

// The program as the desktop starts it: the language comes from the environment alone, read
// by the application when it starts. This test runs again in a child with LANG set, and the
// child writes what its window says.
TEST(WindowLanguage, TheWindowSpeaksTheDesktopsLanguage) {
  // The child must write and return here; going on, it would start children of its own.
  if (const QByteArray out = qgetenv(kChildOutput); !out.isEmpty()) {
    QFile file(QString::fromUtf8(out));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const auto& [key, text] : windowTexts()) file.write((key + "\t" + text + "\n").c_str());
    return;
  }
  struct Case {
    const char* lang;
    const char* language;  // LANGUAGE, the list of preferences; unset when empty
    const Texts* expected;
  };
  // LANGUAGE wins over LANG, and its first entry counts: fr:en gives French under an English LANG.
  // It has no effect when LANG is C. A language without a translation, such as German, falls back
  // to French.
  const Case cases[] = {
      {"en_US.UTF-8", "", &kEnglish},
      {"en_GB.UTF-8", "", &kEnglish},
      {"fr_FR.UTF-8", "", &kFrench},
      {"C", "", &kFrench},
      {"", "", &kFrench},
      {"de_DE.UTF-8", "", &kFrench},
      {"fr_FR.UTF-8", "en", &kEnglish},
      {"en_US.UTF-8", "fr:en", &kFrench},
      {"C", "en", &kFrench},
  };
  test::TestDirectory dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " LANGUAGE=" + c.language);
    // The name holds both settings, so no case can read the output of another.
    const QString output =
        QString::fromStdString(dir.join(std::string("texts-") + c.lang + "-" + c.language));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the machine
    // running the tests would decide the outcome.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      environment.remove(QString::fromLatin1(name));
    }
    if (*c.lang != '\0') environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
    if (*c.language != '\0') {
      environment.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
    }
    environment.insert(QString::fromLatin1(kChildOutput), output);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter has to follow any renaming of this test, or the child would not reach the branch
    // that writes the texts.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=WindowLanguage.TheWindowSpeaksTheDesktopsLanguage")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Standard error of the child goes straight through, while its standard output is kept and
    // shown only on failure.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(readTexts(output), *c.expected);
  }
}

// The same texts with the translation installed in this process, and French back after it.
TEST(WindowLanguage, InstallingALanguageChangesTheWindowsMadeAfterIt) {
  {
    LanguageScope english(UiLanguage::English);
    EXPECT_EQ(WindowLanguage::current(), UiLanguage::English);
    EXPECT_EQ(windowTexts(), kEnglish);
  }
  // The inner block has closed, so the destructor of the scope has already run.
  EXPECT_EQ(WindowLanguage::current(), UiLanguage::French);
  EXPECT_EQ(windowTexts(), kFrench);
}

// In English too every button and check box has a mnemonic of its own, none taken by a menu
// of the menu bar.
TEST(WindowLanguage, EnglishMnemonicsAreAllDifferent) {
  LanguageScope english(UiLanguage::English);
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  // The two menu titles go in with the buttons, because Alt with a letter reaches both.
  QStringList texts{dialog.Menu()->title(), dialog.Backups().Menu()->title()};
  for (QAbstractButton* button :
       dialog.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    texts << button->text();
  }
  // Two menu titles and 19 buttons and check boxes. A button added directly to the dialog changes
  // this number; one nested in another widget is not looked at.
  EXPECT_EQ(texts.size(), 21);
  QSet<QChar> taken;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    // Without an ampersand indexOf gives -1, and the next line would take the first letter as the
    // mnemonic.
    ASSERT_EQ(text.count(u'&'), 1);
    // Case makes no difference to a mnemonic: "&Load select." takes l, and "Quick f&ormat" takes
    // o.
    const QChar key = text.at(text.indexOf(u'&') + 1).toLower();
    EXPECT_FALSE(taken.contains(key)) << "taken twice: " << QString(key).toStdString();
    taken.insert(key);
  }
}

// Each help page exists in both languages under the same name; the English menu entries title
// their English topics, and every link of a page leads to a page of its own language.
TEST(WindowLanguage, TheHelpHasEveryPageInEnglishWithLinksThatStayInEnglish) {
  const auto names = [] {
    std::set<std::string> out;
    for (const QUrl& page : help_topics::allPages()) out.insert(page.fileName().toStdString());
    return out;
  };
  // Has to be read before English is installed, since allPages follows the language in force.
  const std::set<std::string> french = names();
  LanguageScope english(UiLanguage::English);
  EXPECT_EQ(names(), french);
  const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
  for (const QUrl& page : help_topics::allPages()) {
    SCOPED_TRACE(page.toString().toStdString());
    EXPECT_TRUE(page.path().startsWith(QStringLiteral("/pavek/help/en/")));
    const QString text = resourceText(page);
    EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"en\">")));
    for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
      // Links must be bare file names from the known set. A relative path, an anchor or an outside
      // address fails, and that is what keeps each link within the folder of its own page.
      EXPECT_TRUE(french.count(match.captured(1).toStdString()) == 1)
          << match.captured(1).toStdString();
    }
  }
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  // Pairs each help context number with the menu command that its page describes.
  const std::pair<int, MenuCommandId> topics[] = {
      {302, MenuCommandId::EraseFiles},   {306, MenuCommandId::MoveFiles},
      {305, MenuCommandId::CopyFiles},    {301, MenuCommandId::RenameFiles},
      {303, MenuCommandId::NewDirectory}, {304, MenuCommandId::ShowAttributes},
  };
  for (const auto& [context, id] : topics) {
    SCOPED_TRACE(context);
    const std::optional<QUrl> page = help_topics::topicPage(context);
    ASSERT_TRUE(page.has_value());
    // The title must be the menu text without its ampersand: "&Erase file(s)." has to match a page
    // titled "Erase file(s).".
    EXPECT_EQ(pageTitle(*page).toStdString(),
              dialog.MenuCommand(id)->text().remove(u'&').toStdString());
  }
}

// The English page of pavek-cli names every option and command the French one names.
TEST(WindowLanguage, TheEnglishPavekCliPageNamesEveryOptionOfTheFrenchOne) {
  const auto words = [](const QString& text) {
    std::set<std::string> out;
    // Collects options such as --name, and the lower-case word that follows pavek-cli, wherever
    // either stands in the page. The set drops repeats.
    const QRegularExpression word(QStringLiteral("(--[a-z][a-z-]*|pavek-cli [a-z]+)"));
    for (const QRegularExpressionMatch& match : word.globalMatch(text)) {
      out.insert(match.captured(1).toStdString());
    }
    return out;
  };
  // Both pages are named by their full address, so the language installed plays no part.
  const std::set<std::string> french =
      words(resourceText(QUrl(QStringLiteral("qrc:/pavek/help/pavek-cli.html"))));
  const std::set<std::string> english =
      words(resourceText(QUrl(QStringLiteral("qrc:/pavek/help/en/pavek-cli.html"))));
  // A page that could not be read gives an empty set, and the loop below would then pass without
  // checking anything.
  ASSERT_GE(french.size(), 30u);
  // The check goes one way: further words in the English page are accepted.
  for (const std::string& word : french) EXPECT_EQ(english.count(word), 1u) << word;
}

// One entry of the translation file. Context and source together identify it when two files are
// compared.
struct TsMessage {
  QString context;
  QString source;
  QString translation;
  QString type;  // "unfinished", "vanished", "obsolete" or empty
};

std::vector<TsMessage> readTs(const QString& path) {
  std::vector<TsMessage> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  QString context;
  TsMessage message;
  // In a message the source comes before its translation.
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name") {
      // A context names itself once, ahead of its messages, so the value is kept for all that
      // follow until the next name.
      context = xml.readElementText();
    } else if (xml.name() == u"source") {
      // Starting from a fresh message keeps the type and translation of the previous one from
      // leaking in.
      message = TsMessage{context, xml.readElementText(), {}, {}};
    } else if (xml.name() == u"translation") {
      // The attributes must be taken first, as readElementText moves the reader on to the end tag.
      message.type = xml.attributes().value(QStringLiteral("type")).toString();
      message.translation = xml.readElementText();
      out.push_back(message);
    }
  }
  // atEnd is also true after a parse error, so a damaged file ends the loop early and shows up
  // only here.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

// No text ships untranslated: every entry of the translation file has its English, and the file
// holds exactly the texts the code has (lupdate run on the sources adds or drops nothing).
TEST(WindowTranslation, EveryTextOfTheCodeIsTranslatedInTheShippedFile) {
  const QString shipped = QStringLiteral(PAVEK_SOURCE_DIR "/resources/translations/pavek_en.ts");
  const std::vector<TsMessage> messages = readTs(shipped);
  // readTs returns nothing for a file it cannot open, and the checks in the loop would then be
  // skipped.
  ASSERT_GE(messages.size(), 60u);
  for (const TsMessage& m : messages) {
    SCOPED_TRACE((m.context + QStringLiteral(": ") + m.source).toStdString());
    EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString();
    EXPECT_FALSE(m.translation.isEmpty());
    // A mnemonic in the source keeps one in the translation (an entity is none).
    const QRegularExpression mnemonic(QStringLiteral("&(?!nbsp;)\\S"));
    EXPECT_EQ(m.source.contains(mnemonic), m.translation.contains(mnemonic));
    // A placeholder lost or doubled in translation would drop the value filled in, or show it
    // twice.
    EXPECT_EQ(m.source.count(QStringLiteral("%1")), m.translation.count(QStringLiteral("%1")));
  }
  test::TestDirectory dir;
  const QString fresh = QString::fromStdString(dir.join("fresh.ts"));
  // The script updates the file it is given, so it works on a copy and the shipped one stays
  // untouched.
  ASSERT_TRUE(QFile::copy(shipped, fresh));
  QProcess update;
  update.setProcessChannelMode(QProcess::MergedChannels);
  update.start(QStringLiteral(PAVEK_SOURCE_DIR "/scripts/update-translations.sh"), {fresh});
  ASSERT_TRUE(update.waitForFinished(120000));
  ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
  const std::vector<TsMessage> current = readTs(fresh);
  std::vector<std::pair<QString, QString>> before, after;
  for (const TsMessage& m : messages) before.emplace_back(m.context, m.source);
  for (const TsMessage& m : current) {
    after.emplace_back(m.context, m.source);
    EXPECT_TRUE(m.type.isEmpty()) << "new in the code, not translated: " << m.source.toStdString();
  }
  // Sorting makes the order of entries in the file irrelevant, while repeated pairs still count.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace pavek
