/*
 * Drives the real dialog with mouse events and compares its lists and its size box with a small
 * tree of files of known lengths. The fixture points the process-wide drive table and current
 * directories at a scratch directory before the dialog is made, and puts them back once the dialog
 * is gone. Each test picks a drive, clicks rows of FileBrow to build a selection, and reads the
 * outcome from the widgets or from the selection behind them. clickRow and press let pending
 * events run after the click, so the checks see the finished state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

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

// The selection side of the real dialog, driven with the mouse as a person would: drives
// c: and a: in a scratch directory.
class SelectionSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything can fail: TearDown runs even after a fatal failure in SetUp and would
    // otherwise install an empty table.
    saved_ = DriveTable::current();
    dir_.writeFile("c/AUTOEXEC.BAT", std::string(10, 'a'));
    dir_.writeFile("c/[x]", "xxx");
    dir_.makeDirectory("c/TMP");
    dir_.writeFile("c/DotOnly/.keep", "k");
    dir_.writeFile("c/DOS/Edit.COM", std::string(100, 'e'));
    // The lone byte e9 is not valid UTF-8, so this name exercises the escaped display.
    dir_.writeFile("c/DOS/caf\xe9.txt", "12");
    dir_.writeFile("c/DOS/Util/a.txt", "aaaaa");
    dir_.writeFile("a/Disk.TXT", "dddd");
    std::optional<DriveTable> table =
        DriveTable::parse("c=" + dir_.join("c") + ";a=" + dir_.join("a"));
    ASSERT_TRUE(table.has_value());
    DriveTable::setCurrent(*table);
    CurrentDirectories::instance().reset();
    dialog_ = std::make_unique<pavekTDLGClient>(ui_);
    // The clicks are aimed at row rectangles, which mean something only once the dialog has its
    // size and is shown.
    dialog_->resize(dialog_->sizeHint());
    dialog_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The dialog goes first, while the drives it was made with are still installed.
    dialog_.reset();
    DriveTable::setCurrent(saved_);
    CurrentDirectories::instance().reset();
  }

  static void clickRow(ListBox* list, const QString& text, bool twice = false) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // Exactly one row must match. A failure here leaves only the helper, so the calling test
    // carries on.
    ASSERT_EQ(found.size(), 1) << text.toStdString() << " in "
                               << list->texts().join(' ').toStdString();
    // visualItemRect is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the viewport.
    list->scrollToItem(found.front());
    const QPoint at = list->visualItemRect(found.front()).center();
    if (twice) {
      // What the window system delivers for a double click: a click, then a double-click press
      // and its release.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
      // The press reports the left button as held and the release below reports none, since a
      // mouse event carries the button state that follows it.
      QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &dbl);
      QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &up);
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    QCoreApplication::processEvents();
  }
  void pickDrive(const QString& entry) { clickRow(dialog_->VolBrow(), entry); }
  void click(const QString& entry) { clickRow(dialog_->FileBrow(), entry); }
  void doubleClick(const QString& entry) { clickRow(dialog_->FileBrow(), entry, true); }
  void press(ControlId id) {
    QTest::mouseClick(dialog_->Button(id), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Ctrl+click on rows of Selected, after a click on nothing.
  void selectRows(const std::vector<int>& rows) {
    SelectionListBox* box = dialog_->Selected();
    // Ctrl+click toggles a row, so one left selected by an earlier step would be switched off
    // instead of on.
    box->selectionModel()->clearSelection();
    for (int row : rows) {
      const QModelIndex index = dialog_->SelectionModel().index(row);
      box->scrollTo(index);
      QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        box->visualRect(index).center());
    }
  }

  QStringList shown() const { return dialog_->Selected()->texts(); }
  QString sizeBox() const { return dialog_->SizeBox()->text(); }
  QStringList files() const { return dialog_->FileBrow()->texts(); }

  test::TestDirectory dir_;
  DriveTable saved_;
  test::ScriptedUi ui_;
  std::unique_ptr<pavekTDLGClient> dialog_;
};

TEST_F(SelectionSideTest, BrowseAndBuildASelectionWithTheMouse) {
  EXPECT_TRUE(files().isEmpty());
  pickDrive("[-c-]");
  EXPECT_EQ(files(), (QStringList{"[DOS]", "[DotOnly]", "[TMP]", "[x]", "AUTOEXEC.BAT"}));
  click("AUTOEXEC.BAT");
  click("[TMP]");
  click("[DotOnly]");
  click("[x]");
  // DotOnly, which holds just a dot file, is listed in brackets, while the empty TMP is listed
  // with a trailing backslash.
  EXPECT_EQ(shown(), (QStringList{"c:\\[DotOnly]", "c:\\[x]", "c:\\AUTOEXEC.BAT", "c:\\TMP\\"}));
  // 10 bytes of AUTOEXEC.BAT and 3 of the file [x]. The byte inside DotOnly is not counted here.
  EXPECT_EQ(sizeBox(), "13.");

  doubleClick("[DOS]");  // entered, and not in the list
  EXPECT_EQ(dialog_->Commands().browsing().CurrentPath(), "c:\\DOS");
  // caf comes before Edit although E has the lower byte value, so the order ignores case.
  EXPECT_EQ(files(), (QStringList{"[..]", "[Util]", "caf\\xe9.txt", "Edit.COM"}));
  EXPECT_EQ(shown().size(), 4);
  click("caf\\xe9.txt");  // shown escaped as the command line shows it, added as the disk has it
  EXPECT_TRUE(dialog_->Commands().selection().contains("c:\\DOS\\caf\xe9.txt"));
  EXPECT_EQ(sizeBox(), "15.");
  doubleClick("Edit.COM");  // a file: added by the first click, taken out by the double click
  EXPECT_FALSE(dialog_->Commands().selection().contains("c:\\DOS\\Edit.COM"));
  doubleClick("[..]");
  EXPECT_EQ(dialog_->Commands().browsing().CurrentPath(), "c:\\");
  // The 100 bytes of Edit.COM came and went with its two clicks, which leaves 13 + 2.
  EXPECT_EQ(sizeBox(), "15.");

  // Changing drive keeps the selection: the 4 bytes of Disk.TXT bring 15 to 19, and its a: row
  // sorts ahead of the c: rows.
  pickDrive("[-a-]");
  click("Disk.TXT");
  EXPECT_EQ(sizeBox(), "19.");
  // The list box shows the selection list itself, row for row.
  EXPECT_EQ(dialog_->Commands().selection().texts(),
            (std::vector<std::string>{"a:\\Disk.TXT", "c:\\[DotOnly]", "c:\\[x]",
                                      "c:\\AUTOEXEC.BAT", "c:\\DOS\\caf\xe9.txt", "c:\\TMP\\"}));
  EXPECT_EQ(shown(), (QStringList{"a:\\Disk.TXT", "c:\\[DotOnly]", "c:\\[x]", "c:\\AUTOEXEC.BAT",
                                  "c:\\DOS\\caf\\xe9.txt", "c:\\TMP\\"}));
}

TEST_F(SelectionSideTest, TheButtonsOfTheList) {
  pickDrive("[-c-]");
  click("[DOS]");
  click("AUTOEXEC.BAT");
  click("[TMP]");
  press(ControlId::ComputeTotal);  // counts DOS's tree
  // DOS holds 100 + 2 bytes and 5 more in Util, and AUTOEXEC.BAT adds 10.
  EXPECT_EQ(sizeBox(), "117.");
  press(ControlId::ClearAll);
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(sizeBox(), "0.");

  click("[DOS]");
  click("AUTOEXEC.BAT");
  // Row 0 is DOS, although it was clicked first only by chance: bracketed entries sort before
  // plain ones.
  selectRows({0});
  press(ControlId::ExpandSelected);
  // DOS gives way to its direct entries only. Util stays a directory row and is not counted: 10 +
  // 2 + 100 = 112.
  EXPECT_EQ(shown(), (QStringList{"c:\\AUTOEXEC.BAT", "c:\\DOS\\[Util]", "c:\\DOS\\caf\\xe9.txt",
                                  "c:\\DOS\\Edit.COM"}));
  EXPECT_EQ(sizeBox(), "112.");
  // This goes down to the files, so Util is replaced by a.txt with its 5 bytes.
  press(ControlId::ExpandAll);
  EXPECT_EQ(shown(), (QStringList{"c:\\AUTOEXEC.BAT", "c:\\DOS\\caf\\xe9.txt", "c:\\DOS\\Edit.COM",
                                  "c:\\DOS\\Util\\a.txt"}));
  EXPECT_EQ(sizeBox(), "117.");
  // Rows 0 and 2 are AUTOEXEC.BAT and Edit.COM, which are not neighbours; 2 + 5 bytes remain.
  selectRows({0, 2});
  press(ControlId::RemoveSelected);
  EXPECT_EQ(shown(), (QStringList{"c:\\DOS\\caf\\xe9.txt", "c:\\DOS\\Util\\a.txt"}));
  EXPECT_EQ(sizeBox(), "7.");
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
}

TEST_F(SelectionSideTest, SaveRestartAndLoad) {
  pickDrive("[-c-]");
  click("[DOS]");
  click("[TMP]");
  click("AUTOEXEC.BAT");
  // The answer has to be ready before the press, which is when the file name is asked for.
  ui_.expectSaveFile(dir_.join("saved.sel"));
  press(ControlId::SaveSelection);
  EXPECT_TRUE(ui_.allExpectationsMet());

  dialog_.reset();  // the program ends; a new one starts
  // The singleton outlives the dialog, so a new start has to be imitated by hand.
  CurrentDirectories::instance().reset();
  dialog_ = std::make_unique<pavekTDLGClient>(ui_);
  dialog_->show();
  EXPECT_TRUE(shown().isEmpty());
  ui_.expectOpenFile(dir_.join("saved.sel"));
  press(ControlId::LoadSelection);
  EXPECT_TRUE(ui_.allExpectationsMet());
  // DOS comes back as one directory row, not as its files, so only the 10 bytes of AUTOEXEC.BAT
  // are counted.
  EXPECT_EQ(shown(), (QStringList{"c:\\[DOS]", "c:\\AUTOEXEC.BAT", "c:\\TMP\\"}));
  EXPECT_EQ(sizeBox(), "10.");

  // Cancelling the dialog empties the list all the same.
  ui_.expectOpenFile(std::nullopt);
  press(ControlId::LoadSelection);
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(sizeBox(), "0.");
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
}

}  // namespace
}  // namespace pavek
