/*
 * Drives the dialog's file commands through their widgets: the menu is popped up, an erase is
 * triggered from it, and an archive name is typed into a modal box. A fixture points drive c: at a
 * scratch directory, so paths put in the selection list name files that a test can write and then
 * look for on disk. The two menu tests take a scripted UI; the last one uses the Qt boxes and must
 * register what to do with a box before the click that opens it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "modal_driver.h"
#include "platform/drive_table.h"
#include "qtui/input_box.h"
#include "qtui/qt_ui_services.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

using test::whenModal;

// Drive c: in a scratch directory, restored afterwards.
class FileCommandsDialogTest : public ::testing::Test {
 protected:
  // The drive table is static state shared by the whole process, so the old one is saved before
  // anything else. If the parse fails, the assertion skips the test body, but TearDown still runs
  // and puts the saved table back.
  void SetUp() override {
    saved_ = DriveTable::current();
    std::optional<DriveTable> table = DriveTable::parse("c=" + dir_.makeDirectory("c"));
    ASSERT_TRUE(table.has_value());
    DriveTable::setCurrent(*table);
  }
  void TearDown() override { DriveTable::setCurrent(saved_); }

  // Opens menu 300 as the person does, so that its enablers run, and closes it again.
  static std::vector<bool> openMenu(pavekTDLGClient& dialog) {
    // popup() returns at once, where exec() would block until the menu closed. The states are
    // therefore read while the menu is up, in the order of its actions.
    dialog.Menu()->popup(dialog.mapToGlobal(QPoint(0, 0)));
    std::vector<bool> enabled;
    for (QAction* action : dialog.Menu()->actions()) enabled.push_back(action->isEnabled());
    dialog.Menu()->hide();
    return enabled;
  }

  // A member outlives TearDown, so the table that points into this directory is replaced before
  // the directory object is destroyed.
  test::TestDirectory dir_;
  DriveTable saved_;
};

TEST_F(FileCommandsDialogTest, TheMenuIsEnabledByRuleEachTimeItOpens) {
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  dialog.show();
  // Menu order: 302, 306, 305, 301, 303, 304. No directory is browsed yet, so 303 is grey.
  EXPECT_EQ(openMenu(dialog), (std::vector<bool>{false, false, false, false, false, false}));
  // One entry in the list is enough to enable everything but 303, the fifth value. Leaving
  // selection mode then greys the whole menu.
  dialog.Commands().selection().insertSorted("c:\\a.txt");
  EXPECT_EQ(openMenu(dialog), (std::vector<bool>{true, true, true, true, false, true}));
  dialog.Commands().selection().setSelectionMode(false);
  EXPECT_EQ(openMenu(dialog), (std::vector<bool>{false, false, false, false, false, false}));
}

TEST_F(FileCommandsDialogTest, EraseFromTheMenuWithTwoOfThreeSelected) {
  // The three files are written afresh in each pass, because the Yes pass has already erased two
  // of them.
  for (const Answer answer : {Answer::Yes, Answer::No}) {
    SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      dir_.writeFile(std::string("c/") + name, "x");
    test::ScriptedUi ui;
    pavekTDLGClient dialog(ui);
    dialog.show();
    SelectionList& list = dialog.Commands().selection();
    for (const char* item : {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt"}) list.insertSorted(item);
    // Select without a clearing flag adds to the selection, so rows 0 and 2 end up selected
    // together: a.txt and c.txt. b.txt lies between them and is the one file whose fate depends on
    // the answer.
    QItemSelectionModel* rows = dialog.Selected()->selectionModel();
    rows->select(dialog.SelectionModel().index(0), QItemSelectionModel::Select);
    rows->select(dialog.SelectionModel().index(2), QItemSelectionModel::Select);
    ui.expectMessage("Voulez-vous effacer uniquement les fichiers sélectionnés dans la liste ?",
                     answer);

    // The enablers run when the menu opens, and trigger() does nothing on a disabled action, so
    // the menu is opened first.
    openMenu(dialog);
    dialog.MenuCommand(MenuCommandId::EraseFiles)->trigger();

    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_FALSE(std::filesystem::exists(dir_.join("c/a.txt")));
    EXPECT_EQ(std::filesystem::exists(dir_.join("c/b.txt")), answer == Answer::Yes);
    EXPECT_FALSE(std::filesystem::exists(dir_.join("c/c.txt")));
    // Yes erases two files but leaves all three lines in the list; No erases all three and empties
    // it.
    EXPECT_EQ(dialog.Selected()->count(), answer == Answer::Yes ? 3 : 0);
  }
}

// The input box of the window: the ninth character cannot be typed, Cancel keeps the name, and
// a name that cannot make volume files is refused in a box that says why.
TEST_F(FileCommandsDialogTest, ArchiveNameInputInTheRealBoxes) {
  QtUiServices ui;
  pavekTDLGClient dialog(ui);
  dialog.show();
  const ArchiveName& name = dialog.Commands().archiveName();
  QPushButton* button = dialog.Button(ControlId::ArchiveName);

  // click() does not return until the box is closed, so the handler is registered beforehand. An
  // ASSERT in it leaves the lambda, not the test.
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<InputBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Entrez le nom de votre archive."));
    EXPECT_EQ(box->edit()->text(), QStringLiteral("pak"));
    box->edit()->clear();
    QTest::keyClicks(box->edit(), QStringLiteral("Sauvetage"));
    EXPECT_EQ(box->edit()->text(), QStringLiteral("Sauvetag"));
    QTest::keyClick(box->edit(), Qt::Key_Return);
  });
  button->click();
  EXPECT_EQ(name.text(), "Sauvetag");

  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<InputBox*>(modal);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box->edit(), QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Escape);
  });
  button->click();
  EXPECT_EQ(name.text(), "Sauvetag");

  QString refusal;
  whenModal([&refusal](QWidget* modal) {
    auto* box = qobject_cast<InputBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->edit()->clear();
    // accept() on the input box brings up the refusal, so the wait for that second box must be in
    // place before the call. The text is copied out while the message box still exists and
    // compared after the click has returned.
    whenModal([&refusal](QWidget* next) {
      auto* message = qobject_cast<QMessageBox*>(next);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->windowTitle(), QStringLiteral("Erreur"));
      refusal = message->text();
      message->accept();
    });
    box->accept();
  });
  button->click();
  EXPECT_EQ(refusal, QStringLiteral("Le nom de l'archive ne peut pas être vide.\n"
                                    "Le nom reste \"Sauvetag\"."));
  EXPECT_EQ(name.text(), "Sauvetag");
}

}  // namespace
}  // namespace pavek
