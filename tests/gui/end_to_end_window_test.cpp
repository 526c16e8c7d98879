/*
 * Works the dialog by clicking rows, check boxes and buttons, then compares restored files byte by
 * byte with their sources. Three drives take part: c holds the source tree, the shelf supplies the
 * disks and d receives the restored files. Restore needs disks that Backup has written, so each
 * test backs up first, enters restore mode with the same code and presses Restore again to
 * extract. The drive table and the current directories are shared state, so they are set before
 * the dialog is built and put back after it is gone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "disk_shelf.h"
#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "platform/current_directories.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char kFirstDisk[] = "Veuillez insérer le premier disk .";
// Asked both when backing up and when entering restore mode; the confirmation below is asked only
// when backing up.
const char kCode[] = "Entrez votre code:";
const char kConfirmCode[] = "Confirmez votre code:";
const char kEnterQuestion[] =
    "Le passage en mode restore annule la sélection courante,voulez vous vontinuer ?";
const char kOnlySelected[] = "Voulez restaurer uniquement les fichiers sélectionnés ?";
const char kLeaving[] = "Vous abandonner donc le mode restore ...";

// Repetitive text that compresses well. 5 and 14 share no factor, so all 14 characters appear
// before the pattern repeats: seed 1 gives indexes 1, 6, 11, that is "t", a space, "l". Different
// seeds start at different places, so files can be told apart.
Bytes text(std::size_t n, unsigned seed) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>("etaoin shrdlu\n"[(i * 5 + seed) % 14]);
  return bytes;
}
// Repeatable pseudo-random bytes that hardly compress. The unsigned seed wraps on overflow, which
// is well defined, and the shift takes bits 23 to 30, since the low bits of such a generator
// repeat after short cycles.
Bytes noise(std::size_t n, unsigned seed) {
  Bytes bytes(n);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// The whole job with the mouse in the real dialog: a selection clicked together on a fixture
// drive, backed up compressed and protected across disks of a shelf, then restored in part
// and wholly into another drive.
class EndToEndWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    // The files lie at different depths and their bare names sort differently from their paths, so
    // a mix-up of order or directory shows in the comparisons.
    source_.writeFile("docs/report.txt", text(6000, 1));
    source_.writeFile("docs/notes/a-notes.txt", text(5000, 2));
    source_.writeFile("top.txt", text(4000, 3));
    source_.writeFile("zeta/alpha.bin", noise(12000, 4));
    DriveTable::setCurrent(
        DriveTable({Drive{'c', source_.path()}, shelf_.drive(), Drive{'d', restored_.path()}}));
    CurrentDirectories::instance().reset();
    shelf_.attach(ui_);
    dialog_ = std::make_unique<pavekTDLGClient>(ui_);
    dialog_->resize(dialog_->sizeHint());
    dialog_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The dialog goes first, while the drive table and the scripted UI it was built on are still
    // in place.
    dialog_.reset();
    DriveTable::setCurrent(saved_);
    CurrentDirectories::instance().reset();
  }

  static void clickRow(ListBox* list, const QString& entry) {
    const QList<QListWidgetItem*> found = list->findItems(entry, Qt::MatchExactly);
    // Stops on a missing or doubled entry. The ASSERT leaves only this helper, so the calling test
    // goes on.
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    // The row's rectangle is relative to the viewport, so an entry scrolled out of view would be
    // clicked outside it.
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    QCoreApplication::processEvents();
  }
  void press(ControlId id) {
    QTest::mouseClick(dialog_->Button(id), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // A click toggles, so the box must be unticked beforehand; one already ticked would end up
  // cleared and fail the ASSERT.
  void check(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
  }
  void selectTexts(const QStringList& wanted) {
    SelectionListBox* box = dialog_->Selected();
    // Ctrl+click toggles a row, so a row still selected from before would be deselected instead.
    box->selectionModel()->clearSelection();
    const QStringList texts = box->texts();
    for (int row = 0; row < texts.size(); ++row) {
      // A wanted text that is not in the list causes no failure here, so the caller checks the
      // list first.
      if (!wanted.contains(texts[row])) continue;
      const QModelIndex index = dialog_->SelectionModel().index(row);
      box->scrollTo(index);
      QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        box->visualRect(index).center());
    }
  }
  QStringList shown() const { return dialog_->Selected()->texts(); }
  std::vector<std::string> restoredNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(restored_.path()))
      names.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes restoredFile(const std::string& name) const {
    return test::TestDirectory::readFile(restored_.join(name));
  }
  Bytes sourceFile(const std::string& relative) const {
    return test::TestDirectory::readFile(source_.join(relative));
  }
  // Pass true only when the list has entries: the question about losing the selection comes first
  // in that case, and the code is asked in both. This first press of Restore only enters the mode;
  // another one restores.
  void enterRestoreMode(bool listHasItems) {
    if (listHasItems) ui_.expectMessage(kEnterQuestion, Answer::Yes);
    ui_.expectInput(kCode, std::string("Sésame"));
    press(ControlId::Restore);
    ASSERT_TRUE(ui_.allExpectationsMet());
    ASSERT_TRUE(dialog_->Commands().restoreMode().inRestoreMode());
  }

  test::TestDirectory source_;
  test::TestDirectory restored_;
  test::DiskShelf shelf_{'a', 8192};
  DriveTable saved_;
  test::ScriptedUi ui_;
  std::unique_ptr<pavekTDLGClient> dialog_;
};

TEST_F(EndToEndWindowTest, BackUpAcrossDisksThenRestoreInPartAndWhollyWithTheMouse) {
  clickRow(dialog_->VolBrow(), "[-c-]");
  clickRow(dialog_->FileBrow(), "[docs]");
  clickRow(dialog_->FileBrow(), "[zeta]");
  clickRow(dialog_->FileBrow(), "top.txt");
  ASSERT_EQ(shown(), (QStringList{"c:\\[docs]", "c:\\[zeta]", "c:\\top.txt"}));
  check(dialog_->RecurseCheck());
  check(dialog_->CompressCheck());
  check(dialog_->ProtectCheck());

  ui_.expectDisk(kFirstDisk);
  ui_.expectInput(kCode, std::string("Sésame")).expectInput(kConfirmCode, std::string("Sésame"));
  press(ControlId::Backup);
  ASSERT_TRUE(ui_.allExpectationsMet());
  // The list keeps what the expansion made of it.
  EXPECT_EQ(shown(), (QStringList{"c:\\docs\\notes\\a-notes.txt", "c:\\docs\\report.txt",
                                  "c:\\top.txt", "c:\\zeta\\alpha.bin"}));
  // At least three disks, so the restores below have to change disks.
  ASSERT_GE(shelf_.highest(), 3);

  // The destination is the browsed directory.
  clickRow(dialog_->VolBrow(), "[-d-]");
  enterRestoreMode(true);
  // Sorted, which is not the order they were written in.
  ASSERT_EQ(shown(), (QStringList{"a-notes.txt", "alpha.bin", "report.txt", "top.txt"}));
  EXPECT_EQ(dialog_->SizeBox()->text(), "0.");

  selectTexts({"alpha.bin", "report.txt"});
  // Forgets the disks asked for so far, so the order check below sees only this restore.
  shelf_.clearInsertions();
  ui_.expectMessage(kOnlySelected, Answer::Yes);
  press(ControlId::Restore);
  ASSERT_TRUE(ui_.allExpectationsMet());
  // Restoring only the selected files leaves the mode on, so the next press can restore again
  // without the code.
  EXPECT_TRUE(dialog_->Commands().restoreMode().inRestoreMode());
  EXPECT_EQ(restoredNames(), (std::vector<std::string>{"alpha.bin", "report.txt"}));
  EXPECT_EQ(restoredFile("alpha.bin"), sourceFile("zeta/alpha.bin"));
  EXPECT_EQ(restoredFile("report.txt"), sourceFile("docs/report.txt"));
  const std::vector<int>& asked = shelf_.insertions();
  // Neither the order of the list nor that of the clicks may send the user back to an earlier
  // disk.
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end())) << testing::PrintToString(asked);
  // FileBrow lists what was restored.
  EXPECT_TRUE(dialog_->FileBrow()->texts().contains("alpha.bin"));

  // Empties the target, so that the full restore cannot pass on files left by the partial one.
  for (const auto& e : fs::directory_iterator(restored_.path())) fs::remove_all(e.path());
  ui_.expectMessage(kOnlySelected, Answer::No);
  press(ControlId::Restore);
  ASSERT_TRUE(ui_.allExpectationsMet());
  // After a full restore the mode ends and the list is emptied, which is why the next
  // enterRestoreMode gets false.
  EXPECT_FALSE(dialog_->Commands().restoreMode().inRestoreMode());
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(restoredNames(),
            (std::vector<std::string>{"a-notes.txt", "alpha.bin", "report.txt", "top.txt"}));
  EXPECT_EQ(restoredFile("a-notes.txt"), sourceFile("docs/notes/a-notes.txt"));
  EXPECT_EQ(restoredFile("alpha.bin"), sourceFile("zeta/alpha.bin"));
  EXPECT_EQ(restoredFile("report.txt"), sourceFile("docs/report.txt"));
  EXPECT_EQ(restoredFile("top.txt"), sourceFile("top.txt"));

  // "Efface tout" leaves restore mode with its message; Backup leaves it without a word.
  enterRestoreMode(false);
  ui_.expectMessage(kLeaving);
  press(ControlId::ClearAll);
  ASSERT_TRUE(ui_.allExpectationsMet());
  EXPECT_FALSE(dialog_->Commands().restoreMode().inRestoreMode());
  EXPECT_TRUE(shown().isEmpty());

  enterRestoreMode(false);
  // Counted after the mode is entered, so any prompt raised by the Backup press would change the
  // number.
  const std::size_t prompts = ui_.prompts().size();
  press(ControlId::Backup);
  EXPECT_EQ(ui_.prompts().size(), prompts);
  EXPECT_FALSE(dialog_->Commands().restoreMode().inRestoreMode());
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_TRUE(ui_.allExpectationsMet());
}

// In the middle of a restore every button is clicked and every menu command triggered: nothing
// acts, and every entry is restored whole.
TEST_F(EndToEndWindowTest, NothingDisturbsARunningRestore) {
  clickRow(dialog_->VolBrow(), "[-c-]");
  clickRow(dialog_->FileBrow(), "[docs]");
  clickRow(dialog_->FileBrow(), "[zeta]");
  check(dialog_->RecurseCheck());
  check(dialog_->ProtectCheck());
  ui_.expectDisk(kFirstDisk);
  ui_.expectInput(kCode, std::string("Sésame")).expectInput(kConfirmCode, std::string("Sésame"));
  press(ControlId::Backup);
  clickRow(dialog_->VolBrow(), "[-d-]");
  enterRestoreMode(true);
  bool pressed = false;
  int enabled = 0;
  ui_.onPump([&] {
    // Acts once, at the first pump while the dialog is busy. The flag is set before the clicks, so
    // a pump caused by one of them does not start the round again.
    if (pressed || !dialog_->isBusy()) return;
    pressed = true;
    for (QWidget* control : dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control->isEnabled()) ++enabled;
    }
    for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    // trigger() reaches the actions without opening the menu, as the menu itself may not be usable
    // now.
    for (QAction* action : dialog_->Menu()->actions()) action->trigger();
  });
  ui_.expectMessage(kOnlySelected, Answer::No);
  press(ControlId::Restore);
  // Without this check the test would pass even if the restore never pumped events while busy and
  // nothing was clicked.
  EXPECT_TRUE(pressed);
  EXPECT_EQ(enabled, 0);
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_FALSE(dialog_->Commands().restoreMode().inRestoreMode());
  // Three names and not four: top.txt was not selected for this backup.
  EXPECT_EQ(restoredNames(), (std::vector<std::string>{"a-notes.txt", "alpha.bin", "report.txt"}));
  EXPECT_EQ(restoredFile("a-notes.txt"), sourceFile("docs/notes/a-notes.txt"));
  EXPECT_EQ(restoredFile("alpha.bin"), sourceFile("zeta/alpha.bin"));
  EXPECT_EQ(restoredFile("report.txt"), sourceFile("docs/report.txt"));
}

}  // namespace
}  // namespace pavek
