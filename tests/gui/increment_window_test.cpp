/*
 * Tests incremental backups as the window offers them, from choosing a reference set to the status
 * bar naming it. The fixture first writes a real backup of one file to drive a, and the tests then
 * read that set back as the reference. Some call the menu's methods directly and others click in
 * the dialog, alone or as the menu opens it. The last test builds two frames one after the other,
 * to see that the choices survive from one run to the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "disk_shelf.h"
#include "engine/backup_run.h"
#include "mainwindow/backup_menu.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/increment_dialog.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/window_settings.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"
#include "test_directory.h"

namespace pavek {
namespace {

// "Depuis un backup..." in the window: a set written on the shelf of drive a is taken as the
// reference, which the status bar then names.
class IncrementWindowTest : public ::testing::Test {
 protected:
  // Assertions that return cannot be used in a constructor, so the outcome of the backup is kept
  // in finished_, and the tests that need the set assert it first. The drive table must be in
  // place before the run, because both the source path and the target are resolved through drive
  // letters.
  IncrementWindowTest() {
    source_.writeFile("docs/a.txt", "one\n");
    DriveTable::setCurrent(DriveTable({shelf_.drive(), Drive{'c', source_.path()}}));
    shelf_.attach(ui_);
    ArchiveOptions options;
    options.basePath = "a:\\pak.";
    options.driveLetter = 'a';
    options.tree = true;
    options.attributes = true;
    BackupRun run(ui_, options);
    finished_ = run.run({"c:\\docs\\a.txt"}).finished;
  }
  ~IncrementWindowTest() override { DriveTable::setCurrent(saved_); }
  // The label named "exclusions" also carries the reference, so one lookup serves both texts. It
  // is null when the bar has no such label.
  static ElidedLabel* statusLabel(SDIDecFrame& frame) {
    return frame.statusBar()->findChild<ElidedLabel*>(QStringLiteral("exclusions"));
  }

  // Initialised before the constructor body runs, so it holds the table from before the fixture
  // installs its own.
  DriveTable saved_ = DriveTable::current();
  test::TestDirectory source_;
  test::DiskShelf shelf_{'a', 1440 * 1024};
  test::ScriptedUi ui_;
  bool finished_ = false;
};

TEST_F(IncrementWindowTest, TheReferenceChosenIsNamedInTheStatusBarUntilFullBackupsAgain) {
  ASSERT_TRUE(finished_);
  SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  BackupMenu& menu = frame.Client()->Backups();
  EXPECT_EQ(menu.SinceAction()->text(), QStringLiteral("&Depuis un backup..."));
  ASSERT_NE(statusLabel(frame), nullptr);
  EXPECT_FALSE(statusLabel(frame)->isVisible());

  // Reads the set on drive a without going through the dialog.
  ASSERT_TRUE(menu.takeReference('a'));
  EXPECT_TRUE(statusLabel(frame)->isVisible());
  // The name comes from the base path "a:\pak.". The comparison stops at the bracket, so what
  // follows it is left open.
  EXPECT_TRUE(statusLabel(frame)->toolTip().startsWith(QStringLiteral("Incrémental depuis pak (")))
      << statusLabel(frame)->toolTip().toStdString();
  // Beside the exclusions, both are said.
  frame.Client()->Commands().exclusions().apply({.patterns = {"*.o"}});
  // The patterns were put straight into the commands, past the menu, so this call comes before the
  // label is read again.
  menu.applyExclusions(false);
  EXPECT_TRUE(statusLabel(frame)->toolTip().startsWith(
      QStringLiteral("Exclusions : *.o ; Incrémental depuis pak (")));
  frame.Client()->Commands().exclusions().apply({});
  menu.applyExclusions(false);

  // Forgetting must do two things: hide the label, which has no exclusions left to show, and
  // switch the commands back to full backups.
  menu.forgetReference();
  EXPECT_FALSE(statusLabel(frame)->isVisible());
  EXPECT_FALSE(frame.Client()->Commands().increment().active());
}

TEST_F(IncrementWindowTest, TheDialogOffersTheDrivesAndFullBackupsOnlyWhileAReferenceIsHeld) {
  struct Case {
    QString current;
    bool fullOffered;
  };
  // An empty description stands for no reference held. The button for full backups is then not
  // created at all, so FullButton() answers null and callers must check it.
  for (const Case& c :
       {Case{QString(), false}, Case{QStringLiteral("Incrémental depuis pak"), true}}) {
    IncrementDialog dialog({"[-a-]", "[-c-]"}, c.current);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Drives()->count(), 2);
    EXPECT_EQ(dialog.FullButton() != nullptr, c.fullOffered);
    // Index 1 is "[-c-]", the second of the drives passed in, from which the dialog takes the
    // letter c.
    dialog.Drives()->setCurrentIndex(1);
    EXPECT_EQ(dialog.driveLetter(), 'c');
    // The click both records the choice and closes the dialog as accepted; a caller reads choice()
    // to tell reading a drive from going back to full backups.
    QTest::mouseClick(dialog.ReadButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.choice(), IncrementDialog::Choice::Drive);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  IncrementDialog held({"[-a-]"}, QStringLiteral("Incrémental depuis pak"));
  held.show();
  QTest::mouseClick(held.FullButton(), Qt::LeftButton);
  EXPECT_EQ(held.choice(), IncrementDialog::Choice::Full);
  IncrementDialog none({}, QString());
  EXPECT_FALSE(none.ReadButton()->isEnabled());  // no drive, nothing to read
}

// Alt and a letter reach one control of the dialog only.
TEST_F(IncrementWindowTest, TheDialogsMnemonicsAreAllDifferent) {
  IncrementDialog dialog({"[-a-]"}, QStringLiteral("Incrémental depuis pak"));
  // Gathers the labels, buttons and check boxes, which are the texts here that can carry a
  // mnemonic.
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (const QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
  for (const QCheckBox* box : dialog.findChildren<QCheckBox*>()) texts << box->text();
  QSet<QChar> seen;
  for (const QString& text : texts) {
    const qsizetype at = text.indexOf(u'&');
    // Skips a text without an ampersand or with one at its very end, where no letter follows.
    // "&Depuis" would give d; lower case is used because Alt+D and Alt+d are the same key.
    if (at < 0 || at + 1 >= text.size()) continue;
    const QChar key = text.at(at + 1).toLower();
    EXPECT_FALSE(seen.contains(key)) << text.toStdString();
    seen.insert(key);
  }
  EXPECT_GE(seen.size(), 5);  // the drive, checksums, read, full backup and cancel
}

// "Sommes de contrôle" in the dialog and "Appliquer les suppressions" in the menu reach the
// commands and are kept between runs, as the window's other choices are.
TEST_F(IncrementWindowTest, TheChecksumAndDeletionChoicesAreKeptBetweenRuns) {
  ASSERT_TRUE(finished_);
  // Keeping settings is switched on for this test alone and off again at its end. The two blocks
  // below stand for two runs: the first frame is destroyed before the second is built, so what the
  // second shows can only come from the settings.
  WindowSettings::enable(true);
  {
    SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
    frame.show();
    QCoreApplication::processEvents();
    BackupMenu& menu = frame.Client()->Backups();
    MainCommands& commands = frame.Client()->Commands();
    QAction* deletions = menu.DeletionsAction();
    EXPECT_EQ(deletions->text(), QStringLiteral("Appliquer les &suppressions"));
    ASSERT_TRUE(deletions->isCheckable());
    EXPECT_FALSE(deletions->isChecked());
    EXPECT_FALSE(commands.restoreMode().applyDeletions());
    // Ticking the menu entry must reach the restore commands at once, without a restart or a
    // confirmation.
    deletions->trigger();
    EXPECT_TRUE(commands.restoreMode().applyDeletions());

    EXPECT_FALSE(commands.increment().checksum());
    bool ticked = false;
    // SinceBackup() does not return while its dialog is open, so the clicks are scheduled first
    // and run inside the dialog's own loop.
    QTimer::singleShot(0, [&ticked] {
      auto* dialog = qobject_cast<IncrementDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      EXPECT_FALSE(dialog->Checksum()->isChecked());
      QTest::mouseClick(dialog->Checksum(), Qt::LeftButton);
      // The drive is picked by its text, because the list also holds c and its order is not taken
      // for granted.
      dialog->Drives()->setCurrentIndex(dialog->Drives()->findText(QStringLiteral("[-a-]")));
      // Set before the click that closes the dialog; if no dialog was found it stays false, and
      // the assertion after SinceBackup() reports it.
      ticked = true;
      QTest::mouseClick(dialog->ReadButton(), Qt::LeftButton);
    });
    menu.SinceBackup();
    ASSERT_TRUE(ticked);
    EXPECT_TRUE(commands.increment().active());
    EXPECT_TRUE(commands.increment().checksum());
    // With checksums on, the text ends in this remark, after the reference it belongs to.
    EXPECT_TRUE(statusLabel(frame)->toolTip().endsWith(QStringLiteral(", sommes de contrôle")))
        << statusLabel(frame)->toolTip().toStdString();
  }
  {
    SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
    MainCommands& commands = frame.Client()->Commands();
    // The entry's tick and the commands' state are restored separately, so both are checked.
    EXPECT_TRUE(frame.Client()->Backups().DeletionsAction()->isChecked());
    EXPECT_TRUE(commands.restoreMode().applyDeletions());
    EXPECT_TRUE(commands.increment().checksum());
    frame.Client()->Backups().DeletionsAction()->trigger();  // off again, and kept so
  }
  // Read from the settings after the second frame is gone, which shows that switching off is
  // stored too. The checksum choice is reset by hand so that later tests do not start with it.
  EXPECT_FALSE(WindowSettings::applyDeletions());
  WindowSettings::setIncrementChecksum(false);
  WindowSettings::enable(false);
}

}  // namespace
}  // namespace pavek
