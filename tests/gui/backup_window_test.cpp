/*
 * Runs a real backup from the main window onto small disks, disturbs it halfway, then reads the
 * set back. The disturbance comes from the scripted ui's pump callback, which runs while
 * dialog->Backup() is still at work. Afterwards the controls and the menu must be usable again,
 * and a second ui opens the set to compare each file with its source. The drive table is shared by
 * the whole process, so the fixture sets it up and empties it again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "disk_shelf.h"
#include "engine/opened_set.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"
#include "test_directory.h"

namespace pavek {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char kFirstDisk[] = "Veuillez insérer le premier disk .";
const char kBusyClose[] =
    "Un backup ou une restauration est en cours : arrêtez-le depuis sa fenêtre avant de quitter.";

// Byte i is i * 131 + seed * 7 modulo 256: seed 1 starts 7, 138, 13. The eight seeds used here
// each give a different first byte, so data restored under another file's name shows.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + seed * 7);
  return bytes;
}

// The real frame and dialog over a source drive c and a shelf of small disks in drive a.
class BackupWindowTest : public ::testing::Test {
 protected:
  BackupWindowTest() {
    DriveTable::setCurrent(DriveTable({Drive{'c', source.path()}, shelf.drive()}));
    shelf.attach(ui);
    frame = std::make_unique<SDIDecFrame>(ui, nullptr, QString::fromUtf8(pavekApp::kName));
    frame->show();
    QCoreApplication::processEvents();
    dialog = frame->Client();
  }
  ~BackupWindowTest() override {
    // The frame goes first, while the ui and the drives it was built over still exist; the table
    // is then emptied so that later tests do not find this fixture's drives.
    frame.reset();
    DriveTable::setCurrent(DriveTable(std::vector<Drive>{}));
  }

  QList<QWidget*> controls() const {
    return dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  }

  test::TestDirectory source;
  test::DiskShelf shelf{'a', 8192};
  test::ScriptedUi ui;
  std::unique_ptr<SDIDecFrame> frame;
  pavekTDLGClient* dialog = nullptr;
};

// In the middle of a backup every button is clicked, every menu command triggered, Enter
// pressed and the main window closed: nothing acts but the refusal to close, and the set is
// written whole.
TEST_F(BackupWindowTest, NothingDisturbsARunningBackup) {
  // Eight files of 3000 bytes make 24000, more than two disks of 8192 hold, so work remains when
  // the second disk is reached.
  const int files = 8;
  for (int i = 0; i < files; ++i) {
    source.writeFile("f" + std::to_string(i) + ".bin", pattern(3000, static_cast<unsigned>(i)));
    dialog->Commands().selection().AddEntry("c:\\", "f" + std::to_string(i) + ".bin");
  }
  ui.expectDisk(kFirstDisk);
  ui.expectMessage(kBusyClose);
  bool pressed = false;
  int enabledWhileBusy = 0;
  ui.onPump([&] {
    if (pressed || !dialog->isBusy() || shelf.highest() < 2) return;
    // Set before anything is pressed: a pump caused by the clicks themselves would otherwise start
    // the whole round again.
    pressed = true;
    for (QWidget* control : controls()) {
      if (control->isEnabled()) ++enabledWhileBusy;
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    for (QAction* action : dialog->Menu()->actions()) action->trigger();
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Escape);
    frame->close();
  });
  dialog->Backup();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(enabledWhileBusy, 0);
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(dialog->isBusy());
  for (QWidget* control : controls())
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  // The menu's entries are back as their enablers say.
  std::vector<bool> after;
  // Keeps the state Backup() left, then lets EnableMenu() work it out afresh; the two lists differ
  // if the menu stayed as it was during the backup.
  for (QAction* action : dialog->Menu()->actions()) after.push_back(action->isEnabled());
  dialog->EnableMenu();
  std::vector<bool> asTheySay;
  for (QAction* action : dialog->Menu()->actions()) asTheySay.push_back(action->isEnabled());
  EXPECT_EQ(after, asTheySay);
  EXPECT_EQ(dialog->Commands().selection().size(), static_cast<std::size_t>(files));

  // Read back, every file whole.
  test::ScriptedUi reader;
  shelf.attach(reader);
  test::TestDirectory out;
  // Adds d as the place to extract to, beside the drives already there, so the sources on c stay
  // untouched for the comparison.
  DriveTable::setCurrent(
      DriveTable({Drive{'c', source.path()}, shelf.drive(), Drive{'d', out.path()}}));
  OpenedSet set(reader, 'a');
  ASSERT_TRUE(set.isOpen());
  ASSERT_EQ(set.entries().size(), static_cast<std::size_t>(files));
  for (const CatalogueEntry& e : set.entries()) {
    ASSERT_EQ(set.extract(e, "d:\\", false), ExtractResult::Done);
    EXPECT_EQ(test::TestDirectory::readFile(out.join(e.name)),
              test::TestDirectory::readFile(source.join(e.name)))
        << e.name;
  }
  // With a third disk, reaching the second, which set off the disturbance, was not yet the end of
  // the set.
  EXPECT_GE(shelf.highest(), 3);
}

}  // namespace
}  // namespace pavek
