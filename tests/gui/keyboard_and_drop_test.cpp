/*
 * Exercises the main window without its ordinary clicks: mnemonic keys, files dropped on the
 * selection list, and what one run leaves for the next. The drop tests write files under the
 * fixture's directory, send the events a file manager would cause, then read the selection back
 * through the dialog's commands. The last test builds two frames in turn over one settings file,
 * so the first must have stored its state by the time it is destroyed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <fstream>

#include "mainwindow/backup_menu.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/window_settings.h"
#include "one_drive_fixture.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"

namespace pavek {
namespace {

// The drop helper takes host paths, while the selection holds drive paths such as c:\a.txt, so
// each test also goes through the mapping from one to the other.
class KeyboardAndDropTest : public test::OneDriveFixture {
 protected:
  // Drops the host paths on the selection list as a file manager would.
  static void drop(pavekTDLGClient& dialog, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // A scroll area receives its drag events through its viewport, so they are sent there and not
    // to the list itself.
    QWidget* target = dialog.Selected()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // This is expected in restore mode as well, since that test drops through here too: the
    // refusal shows only in a selection that stays empty.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
  }
};

TEST_F(KeyboardAndDropTest, EveryButtonAndBoxHasItsOwnMnemonic) {
  pavekTDLGClient dialog(ui_);
  // The menu bar's titles: "&Gest. Fichier" and "&Backup".
  QSet<QChar> taken;
  // The menu titles take their letters first (g and b), so a button that reuses one of them fails
  // below.
  for (const QMenu* menu : {dialog.Menu(), dialog.Backups().Menu()}) {
    const QString title = menu->title();
    ASSERT_EQ(title.count(u'&'), 1);
    taken.insert(title.at(title.indexOf(u'&') + 1).toLower());
  }
  int controls = 0;
  for (QAbstractButton* button :
       dialog.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    const QString text = button->text();
    SCOPED_TRACE(text.toStdString());
    ++controls;
    // Exactly one marker is allowed, so a doubled one, which Qt shows as a plain ampersand, fails
    // as well.
    ASSERT_EQ(text.count(u'&'), 1);
    const qsizetype at = text.indexOf(u'&');
    ASSERT_LT(at + 1, text.size());
    // Mnemonics ignore letter case, so keys are compared in lower case.
    const QChar key = text.at(at + 1).toLower();
    EXPECT_FALSE(taken.contains(key)) << "taken twice: " << QString(key).toStdString();
    taken.insert(key);
  }
  EXPECT_EQ(controls, 19);  // 14 push buttons and 5 check boxes
}

TEST_F(KeyboardAndDropTest, DroppedFilesAndFoldersJoinTheListAsClicksWould) {
  // Five bytes, the whole of the total expected below: the dropped folder adds nothing for the
  // three-byte picture inside it.
  const std::string file = dir_.writeFile("c/docs/lettre.txt", "12345");
  dir_.writeFile("c/docs/photos/plage.jpg", "jpg");
  const std::string folder = dir_.join("c/docs/photos");
  const std::string outside = dir_.writeFile("ailleurs.txt", "x");
  pavekTDLGClient dialog(ui_);
  dialog.show();
  // The message is announced before the drop, because the scripted interface is asked while the
  // drop is being handled.
  ui_.expectMessage("Ces éléments ne sont sur aucun lecteur et n'ont pas été ajoutés :\n" +
                    QFileInfo(QString::fromStdString(outside)).absoluteFilePath().toStdString());
  drop(dialog, {QString::fromStdString(file), QString::fromStdString(folder),
                QString::fromStdString(outside)});
  EXPECT_TRUE(ui_.allExpectationsMet());
  // The folder was dropped second but comes first: the list is sorted, and "[" comes before "l".
  EXPECT_EQ(dialog.Commands().selection().texts(),
            (std::vector<std::string>{"c:\\docs\\[photos]", "c:\\docs\\lettre.txt"}));
  // The file's length joins the total, as a click in FileBrow adds it.
  EXPECT_EQ(dialog.Commands().selection().SelectionTotal(), 5u);
}

TEST_F(KeyboardAndDropTest, ADroppedSelectionFileIsLoaded) {
  dir_.writeFile("c/a.txt", "a");
  dir_.writeFile("c/b.txt", "b");
  // A selection file starts with its number of entries, then has one entry on each line.
  const std::string sel = dir_.writeFile("c/garde.sel", "2\nc:\\a.txt\nc:\\b.txt\n");
  pavekTDLGClient dialog(ui_);
  dialog.show();
  // This entry must be gone after the drop: loading replaces the selection rather than adding to
  // it.
  dialog.Commands().selection().insertSorted("c:\\avant.txt");
  drop(dialog, {QString::fromStdString(sel)});
  EXPECT_EQ(dialog.Commands().selection().texts(),
            (std::vector<std::string>{"c:\\a.txt", "c:\\b.txt"}));
}

TEST_F(KeyboardAndDropTest, NothingIsDroppedInRestoreMode) {
  const std::string file = dir_.writeFile("c/a.txt", "a");
  pavekTDLGClient dialog(ui_);
  dialog.show();
  dialog.setMode(DialogMode::Restore);
  drop(dialog, {QString::fromStdString(file)});
  EXPECT_TRUE(dialog.Commands().selection().empty());
}

// Kept in the desktop's configuration folder (a scratch one under test): the folder browsed on
// each drive and the frame's size; the option boxes still start unchecked.
TEST_F(KeyboardAndDropTest, FoldersAndPlaceAreKeptBetweenRuns) {
  // The test run's own settings folder, never the user's.
  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                 QStringLiteral("pavek"), QStringLiteral("pavek"))
                           .fileName();
  // A fatal check, so the test ends before anything is written if the settings path points into
  // the user's own configuration.
  ASSERT_FALSE(file.startsWith(QDir::homePath() + QStringLiteral("/.config")));
  dir_.makeDirectory("c/docs/sub");
  WindowSettings::enable(true);
  QSize larger;
  {
    SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
    frame.show();
    pavekTDLGClient& dialog = *frame.Client();
    // Setting the row from code does not report a user's change, so DriveChanged is called by
    // hand.
    dialog.VolBrow()->setCurrentRow(0);
    dialog.DriveChanged();
    // Each double click opens one level and lists it anew, so [sub] can be found only after [docs]
    // has been opened.
    for (const char* entry : {"[docs]", "[sub]"}) {
      const auto found = dialog.FileBrow()->findItems(QString::fromUtf8(entry), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      dialog.FileBrow()->setCurrentItem(found.front());
      dialog.FileDoubleClicked();
    }
    dialog.CompressCheck()->setChecked(true);
    // Made larger than the starting size, so a second frame that merely took the default would not
    // match.
    larger = frame.size() + QSize(120, 80);
    frame.resize(larger);
  }
  {
    SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
    pavekTDLGClient& dialog = *frame.Client();
    EXPECT_EQ(frame.size(), larger);
    EXPECT_FALSE(dialog.CompressCheck()->isChecked());
    // Choosing the drive again must lead back to the folder left there, c:\docs\sub, and not to
    // the drive's root.
    dialog.VolBrow()->setCurrentRow(0);
    dialog.DriveChanged();
    EXPECT_EQ(dialog.BrowsedFolder()->text(), QStringLiteral("c:\\docs\\sub"));
  }
  WindowSettings::enable(false);
  EXPECT_TRUE(QFileInfo::exists(file));
  QSettings kept(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pavek"),
                 QStringLiteral("pavek"));
  // Removing a group drops the keys below it, so a later test in the same settings folder does not
  // start from this folder or size.
  kept.remove(QStringLiteral("browse"));
  kept.remove(QStringLiteral("window"));
}

}  // namespace
}  // namespace pavek
