/*
 * Sends synthesized keys, clicks and mouse moves to a real frame window and checks how F1,
 * Shift+F1 and Esc change help mode and which help page comes up. The mode, its pointer and the
 * viewer belong to the application object, which outlives a test, so the fixture builds a new
 * frame for each test and puts the application back afterwards. A typical path is to enter the
 * mode, choose a menu entry, then look at the viewer, the mode flag, the override cursor and the
 * command events that reached the dialog. Messages are answered by the scripted UI, so an expected
 * one is queued before the action that raises it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/command_event.h"
#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "modal_driver.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "shell/help_browser.h"
#include "shell/help_topics.h"
#include "shell/help_viewer.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"
#include "test_directory.h"

namespace pavek {
namespace {

// The cast is unchecked: the test program has to create a pavekApp as its application object
// before any test runs.
pavekApp& app() {
  return *static_cast<pavekApp*>(QCoreApplication::instance());
}

// Counts the events of one kind that reach an object, that is, that no filter has taken.
class Arrivals : public QObject {
 public:
  // key: for key events, only that key counts.
  Arrivals(QObject* watched, QEvent::Type type, int key = 0) : type_(type), key_(key) {
    // Qt runs filters on the application before filters on a single object, so an event swallowed
    // there is not counted here.
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != type_) return false;
    // The cast holds only for key events, so a nonzero key may be combined only with a key event
    // type. With key 0 the cast is skipped.
    if (key_ != 0 && static_cast<QKeyEvent*>(event)->key() != key_) return false;
    {
      ++count;
      // For command events the numbers are kept as well, in order of arrival, so a test can tell
      // which command came and not only how many.
      if (type_ == CommandEvent::eventType()) {
        commands.push_back(static_cast<CommandEvent*>(event)->command());
      }
    }
    // Returning false passes the event on to the watched object, so counting does not change what
    // the window does.
    return false;
  }
  int count = 0;
  std::vector<int> commands;

 private:
  QEvent::Type type_;
  int key_;
};

class ContextHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A pointer left over from an earlier test would spoil the later checks that no override
    // cursor is set. A failed ASSERT here keeps the test body from running.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    saved_ = DriveTable::current();
    std::string error;
    std::optional<DriveTable> table = DriveTable::parse("c=" + dir_.makeDirectory("c"), &error);
    ASSERT_TRUE(table.has_value()) << error;
    // The current table is shared by all tests. It was saved above and is replaced before the
    // frame is built, so drive c is the temporary directory from the start.
    DriveTable::setCurrent(*table);
    frame_ = std::make_unique<SDIDecFrame>(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    frame_->activateWindow();
    // Lets the activation take effect before the test sends its first key.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The mode is ended first, and only then are the remaining override cursors popped. They form
    // a stack, so the loop below runs until it is empty and not just once.
    app().LeaveHelpMode();
    if (HelpViewer* viewer = app().Help().viewer()) viewer->hide();
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    // A test that stops between press and release would leave F1 marked as held for the next one.
    // The release goes through the dialog, so it must come before the frame is destroyed.
    if (app().F1Down()) QTest::keyRelease(dialog(), Qt::Key_F1);
    frame_.reset();
    DriveTable::setCurrent(saved_);
  }

  pavekTDLGClient* dialog() const { return frame_->Client(); }
  // Visibility is part of the check because a hidden viewer lives on and still has a current page.
  static bool viewerShows(const QUrl& page) {
    HelpViewer* viewer = app().Help().viewer();
    return viewer != nullptr && viewer->isVisible() && viewer->currentPage() == page;
  }
  static bool viewerShown() {
    HelpViewer* viewer = app().Help().viewer();
    return viewer != nullptr && viewer->isVisible();
  }
  // Looks only at the top of the override stack: with a wait pointer above the help pointer this
  // is false.
  static bool helpPointerShown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BitmapCursor &&
           cursor->pixmap().size() == QSize(32, 32);
  }
  // Opens menu 300 as the menu bar does and highlights an entry.
  QMenu* openMenu(int highlighted) {
    QMenu* menu = dialog()->Menu();
    menu->popup(frame_->menuBar()->mapToGlobal(QPoint(0, frame_->menuBar()->height())));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    // 0 stands for no highlighted entry; any other value is a command number. popup() returns at
    // once, so the caller goes on with the menu open.
    if (highlighted != 0)
      menu->setActiveAction(dialog()->MenuCommand(static_cast<MenuCommandId>(highlighted)));
    return menu;
  }
  // A grey entry cannot be chosen: with an item in the list the five list commands are
  // enabled, and with a drive browsed "Nouveau répertoire." as well.
  void enableMenuEntries() {
    dialog()->Commands().selection().insertSorted("c:\\liste.txt");
    dialog()->VolBrow()->setCurrentRow(0);
    dialog()->DriveChanged();
  }
  // An empty path means that no drive is being browsed.
  bool browsing() const { return !dialog()->Commands().browsing().CurrentPath().empty(); }
  // The entry's rectangle is in menu coordinates and needs a menu that is laid out, so callers
  // pass one that openMenu has shown. The events are processed before returning, so callers can
  // check the result directly.
  void clickEntry(QMenu* menu, int command) {
    const QRect place =
        menu->actionGeometry(dialog()->MenuCommand(static_cast<MenuCommandId>(command)));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, place.center());
    QCoreApplication::processEvents();
  }

  test::TestDirectory dir_;
  DriveTable saved_;
  test::ScriptedUi ui_;
  std::unique_ptr<SDIDecFrame> frame_;
};

TEST_F(ContextHelpTest, TheHelpPointerIsAnArrowWithAQuestionMarkHotSpotTopLeft) {
  const QCursor cursor = pavekApp::LoadHelpModeCursor();
  ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
  // Converting to a format with alpha lets the loop tell the transparent background, alpha 0, from
  // drawn pixels, alpha 255. Anything between the two fails.
  const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  int black = 0;
  int white = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() == 0) continue;
      ASSERT_EQ(pixel.alpha(), 255) << x << "," << y;
      ASSERT_TRUE(pixel == Qt::black || pixel == Qt::white) << x << "," << y;  // monochrome
      (pixel == Qt::black ? black : white) += 1;
    }
  }
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));  // the arrow's tip is the hot spot
  // The question mark stands right of the arrow, in the lower right part of the square.
  int markPixels = 0;
  // Covers x 16 to 31 and y 6 to 31, that is 16 * 26 = 416 pixels, of which more than 60 must be
  // black.
  for (int y = 6; y < 32; ++y) {
    for (int x = 16; x < 32; ++x) markPixels += image.pixelColor(x, y) == Qt::black ? 1 : 0;
  }
  EXPECT_GT(markPixels, 60);
  EXPECT_GT(white, 0);
  // The mark's pixels are also in the total, so a larger total proves that there is black outside
  // that area, in the arrow.
  EXPECT_GT(black, markPixels);
}

// Uses the erase command because a leak would be visible: the command would arrive, ask its
// question and could remove the file.
TEST_F(ContextHelpTest, ShiftF1ThenEraseFilesOpensTopic302AndRunsNothing) {
  const std::string kept = dir_.writeFile("c/garde.txt", std::string("à garder\n"));
  dialog()->Commands().selection().AddEntry("c:\\", "garde.txt");
  ASSERT_EQ(dialog()->Commands().selection().texts(), std::vector<std::string>{"c:\\garde.txt"});
  Arrivals commands(dialog(), CommandEvent::eventType());
  // keyClick sends press and release, so the checks below also show that the mode outlasts the
  // release of the keys. Entering it does not open the viewer yet.
  QTest::keyClick(dialog()->Selected(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(app().HelpMode, 1);
  EXPECT_TRUE(app().HelpModeCursor.has_value());
  EXPECT_TRUE(helpPointerShown());
  EXPECT_FALSE(viewerShown());

  clickEntry(openMenu(0), 302);
  EXPECT_TRUE(viewerShows(*help_topics::topicPage(302)));
  EXPECT_EQ(commands.count, 0);  // the erase command never reached the dialog
  // Ten bytes: two for "à" in UTF-8, seven for " garder" and one for the line end.
  EXPECT_EQ(test::TestDirectory::readFile(kept).size(), 10u);  // nothing erased
  EXPECT_EQ(dialog()->Commands().selection().size(), 1u);
  // One chosen entry ends the mode and takes its pointer away; the next topic needs Shift+F1
  // again.
  EXPECT_EQ(app().HelpMode, 0);
  EXPECT_FALSE(helpPointerShown());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(ui_.prompts().empty());

  // Out of the mode the same entry reaches the dialog as its command, which asks first.
  ui_.expectMessage("Voulez-vous effacer du disk l'élément de la liste ?", Answer::No);
  clickEntry(openMenu(0), 302);
  // The counter has been watching since before the first click, so exactly one 302 means that only
  // the second click got through.
  EXPECT_EQ(commands.commands, std::vector<int>{302});
}

// Each choice ends the mode, so the loop enters it anew for every command. The commands counter
// spans the whole loop and must still be 0 at the end.
TEST_F(ContextHelpTest, EveryMenuCommandInHelpModeOpensItsOwnTopic) {
  enableMenuEntries();
  Arrivals commands(dialog(), CommandEvent::eventType());
  for (int command : {302, 306, 305, 301, 303, 304}) {
    SCOPED_TRACE(command);
    if (command == 303 && !browsing()) continue;  // no drive can be browsed yet
    QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(app().HelpMode, 1);
    // Chosen from the keyboard this time: the highlighted entry and Enter.
    QMenu* menu = openMenu(command);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewerShows(*help_topics::topicPage(command)));
    EXPECT_EQ(app().HelpMode, 0);
  }
  EXPECT_EQ(commands.count, 0);
}

TEST_F(ContextHelpTest, EscLeavesTheModeAndGivesTheArrowBack) {
  Arrivals escapes(dialog()->Button(ControlId::Backup), QEvent::KeyPress, Qt::Key_Escape);
  dialog()->Button(ControlId::Backup)->setFocus();
  QTest::keyClick(dialog()->Button(ControlId::Backup), Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_TRUE(helpPointerShown());
  // Shift+F1 again loads the pointer again; it is still shown once.
  QTest::keyClick(dialog()->Button(ControlId::Backup), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(helpPointerShown());
  QTest::keyClick(dialog()->Button(ControlId::Backup), Qt::Key_Escape);
  EXPECT_EQ(app().HelpMode, 0);
  EXPECT_FALSE(app().HelpModeCursor.has_value());
  // Override cursors stack. Had the second Shift+F1 pushed the pointer again, one Esc would leave
  // a copy here.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(viewerShown());
  EXPECT_EQ(escapes.count, 0);  // taken by the filter
  // Out of the mode Esc is an ordinary key again.
  QTest::keyClick(dialog()->Button(ControlId::Backup), Qt::Key_Escape);
  EXPECT_EQ(escapes.count, 1);
  EXPECT_FALSE(viewerShown());
}

// Two cursors are on the stack, help below and wait on top. Simply popping one on Esc would take
// the wait pointer and leave the help pointer showing.
TEST_F(ContextHelpTest, EscUnderAWaitPointerKeepsTheWaitPointer) {
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_TRUE(helpPointerShown());
  QApplication::setOverrideCursor(Qt::WaitCursor);  // a command shows its wait pointer
  QTest::keyClick(dialog(), Qt::Key_Escape);
  EXPECT_EQ(app().HelpMode, 0);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QApplication::restoreOverrideCursor();  // the command ends
  // The command's own restore must empty the stack, which also shows that the help pointer did not
  // stay underneath.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ContextHelpTest, ShiftF1UnderAWaitPointerWaitsForItsEnd) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  // The mode is on although its pointer is not shown, so the flag and the pointer have to be
  // checked separately here.
  EXPECT_EQ(app().HelpMode, 1);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The next mouse move brings the help pointer.
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 12),
                   dialog()->Selected()->mapToGlobal(QPoint(12, 12)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack.
  QApplication::sendEvent(dialog()->Selected(), &move);
  EXPECT_TRUE(helpPointerShown());
}

// Only menu commands are turned into topics. Three buttons are clicked in a row and the mode must
// survive each of them.
TEST_F(ContextHelpTest, AClickOnBackupInHelpModeDoesItsWorkAndTheModeStays) {
  Arrivals commands(dialog(), CommandEvent::eventType());
  QSignalSpy backup(dialog()->Button(ControlId::Backup), &QPushButton::clicked);
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  ui_.expectMessage("Aucun fichier sélectionné !");  // its work, on an empty list
  QTest::mouseClick(dialog()->Button(ControlId::Backup), Qt::LeftButton);
  // Exactly one click signal: the button was neither blocked nor pressed twice.
  EXPECT_EQ(backup.count(), 1);
  EXPECT_EQ(app().HelpMode, 1);
  // Buttons do their work in the mode: "Quit" asks its question, "?" opens the contents.
  ui_.expectMessage("Voulez-vous vraiment quitter l'application ?", Answer::No);
  QTest::mouseClick(dialog()->Button(ControlId::Quit), Qt::LeftButton);
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_EQ(app().HelpMode, 1);
  QTest::mouseClick(dialog()->Button(ControlId::Help), Qt::LeftButton);
  EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
  EXPECT_EQ(app().HelpMode, 1);
  EXPECT_TRUE(helpPointerShown());
  // The next menu command still opens its topic.
  enableMenuEntries();
  // The list was empty until enableMenuEntries filled it, and a grey entry would have ignored this
  // click.
  clickEntry(openMenu(0), 305);
  EXPECT_TRUE(viewerShows(*help_topics::topicPage(305)));
  EXPECT_EQ(commands.count, 0);
  EXPECT_EQ(app().HelpMode, 0);
}

TEST_F(ContextHelpTest, MouseMovesInHelpModeKeepThePointerAndReachNoWindow) {
  // Qt hands a widget moves without a pressed button only while tracking is on. Without this line
  // the count would stay 0 and prove nothing.
  dialog()->Selected()->setMouseTracking(true);
  Arrivals moves(dialog()->Selected(), QEvent::MouseMove);
  const auto move = [&] {
    QMouseEvent event(QEvent::MouseMove, QPointF(20, 20),
                      dialog()->Selected()->mapToGlobal(QPoint(20, 20)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(dialog()->Selected(), &event);
  };
  // One move outside the mode shows that the counter works. The two moves inside the mode must
  // then leave it at 1.
  move();
  EXPECT_EQ(moves.count, 1);
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  move();
  move();
  EXPECT_EQ(moves.count, 1);
  EXPECT_TRUE(helpPointerShown());
  EXPECT_EQ(app().HelpMode, 1);
}

TEST_F(ContextHelpTest, F1InAnyControlOpensTheContents) {
  std::vector<QWidget*> controls;
  for (QWidget* child : dialog()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->focusPolicy() != Qt::NoFocus && child->isEnabled()) controls.push_back(child);
  }
  // Guards the loop below: if few children passed the conditions above, the test could succeed
  // after checking next to nothing.
  ASSERT_GE(controls.size(), 20u);
  controls.push_back(frame_->menuBar());
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    control->setFocus();
    QTest::keyClick(control, Qt::Key_F1);
    EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
    EXPECT_EQ(app().HelpMode, 0);
    // Hidden after each round, so the next control cannot pass on a page that an earlier one
    // opened.
    app().Help().viewer()->hide();
  }
  // Through the window, as a key from the keyboard arrives, with the focus in a list.
  frame_->activateWindow();
  dialog()->Selected()->setFocus();
  QTest::keyClick(frame_->windowHandle(), Qt::Key_F1);
  EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
  EXPECT_TRUE(ui_.prompts().empty());
}

// Plain F1 opens the contents without using up the mode, unlike a menu command, which ends it.
TEST_F(ContextHelpTest, F1InHelpModeOpensTheContentsAndTheModeStays) {
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(dialog(), Qt::Key_F1);
  EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
  EXPECT_EQ(app().HelpMode, 1);
  EXPECT_TRUE(helpPointerShown());
}

TEST_F(ContextHelpTest, TheHelpButtonOpensTheContentsOfTheOneViewer) {
  dialog()->Button(ControlId::Help)->click();
  ASSERT_TRUE(viewerShows(help_topics::contentsPage()));
  HelpViewer* first = app().Help().viewer();
  // Leaves the viewer on another page and hidden, so the second click has to set the contents page
  // again as well as show the window.
  first->Browser()->setSource(*help_topics::topicPage(303));
  first->hide();
  dialog()->Button(ControlId::Help)->click();
  EXPECT_EQ(app().Help().viewer(), first);  // brought back, not made again
  EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
  // Without a parent and not modal, the viewer leaves the frame usable while it is open.
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_FALSE(first->isModal());
  EXPECT_TRUE(frame_->isEnabled());
}

TEST_F(ContextHelpTest, F1HeldWhileChoosingWithTheMouseOpensTheTopic) {
  enableMenuEntries();
  Arrivals commands(dialog(), CommandEvent::eventType());
  // Pressed without a release, so F1 counts as held while the mouse chooses. Help mode itself is
  // off once the topic is shown.
  QTest::keyPress(dialog(), Qt::Key_F1);
  EXPECT_TRUE(app().F1Down());
  clickEntry(openMenu(0), 304);
  EXPECT_TRUE(viewerShows(*help_topics::topicPage(304)));
  EXPECT_EQ(commands.count, 0);
  EXPECT_EQ(app().HelpMode, 0);
  QTest::keyRelease(dialog(), Qt::Key_F1);
  EXPECT_FALSE(app().F1Down());
  // Out of help, the command runs: it shows the attributes of the listed item.
  ui_.expectMessage("c:\\liste.txt\n  introuvable");
  clickEntry(openMenu(0), 304);
  // The choice made with F1 held is not in the list; only the one after the release is.
  EXPECT_EQ(commands.commands, std::vector<int>{304});
}

TEST_F(ContextHelpTest, F1InAnOpenMenuChoosesTheHighlightedEntryForItsTopic) {
  enableMenuEntries();
  Arrivals commands(dialog(), CommandEvent::eventType());
  QMenu* menu = openMenu(306);
  QTest::keyPress(menu, Qt::Key_F1);
  QCoreApplication::processEvents();  // the posted Enter chooses the entry
  QTest::keyRelease(menu, Qt::Key_F1);
  EXPECT_TRUE(viewerShows(*help_topics::topicPage(306)));
  EXPECT_EQ(commands.count, 0);
  EXPECT_EQ(app().HelpMode, 0);
  // The entry was really chosen, not just looked up: the menu has closed as after any choice.
  EXPECT_FALSE(menu->isVisible());

  // Nothing highlighted: the mode is on and the entry chosen next opens its topic.
  menu = openMenu(0);
  QTest::keyClick(menu, Qt::Key_F1);
  QCoreApplication::processEvents();
  EXPECT_EQ(app().HelpMode, 1);
  clickEntry(menu, 301);
  EXPECT_TRUE(viewerShows(*help_topics::topicPage(301)));
  EXPECT_EQ(commands.count, 0);
}

TEST_F(ContextHelpTest, F1WhileTheAboutBoxIsOpenDoesNothing) {
  bool checked = false;
  // click() below returns only when the box is closed, so the checks are queued first and run in
  // the box's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QStringLiteral("AboutDlg") && top->isVisible()) box = top;
    }
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_F1);
    // Sent straight to the list behind the box, because keys for the main window must be ignored
    // too and not only those for the box.
    QTest::keyClick(dialog()->Selected(), Qt::Key_F1);
    QTest::keyClick(box, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(dialog()->Selected(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_FALSE(viewerShown());
    EXPECT_EQ(app().HelpMode, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    checked = true;
    // Closes the box so that click() can return.
    QTest::keyClick(box, Qt::Key_Escape);
  });
  dialog()->Button(ControlId::About)->click();
  // Fails if the timer never ran or stopped at its ASSERT, which would otherwise leave the checks
  // undone without notice.
  EXPECT_TRUE(checked);
  // Once it is closed, F1 works again.
  QTest::keyClick(dialog()->Selected(), Qt::Key_F1);
  EXPECT_TRUE(viewerShows(help_topics::contentsPage()));
}

TEST_F(ContextHelpTest, F1ShiftF1AndEscMeanNothingWhileAMessageBoxIsOpen) {
  QTest::keyClick(dialog(), Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_EQ(app().HelpMode, 1);
  bool checked = false;
  // Registered before the question is asked, since question() blocks until the box is closed.
  test::whenModal([&](QWidget* box) {
    QTest::keyClick(box, Qt::Key_F1);
    QTest::keyClick(box, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_FALSE(viewerShown());
    EXPECT_EQ(app().HelpMode, 1);  // Esc closes the box, not the mode
    checked = true;
    QTest::keyClick(box, Qt::Key_Escape);
  });
  QMessageBox::question(dialog(), QStringLiteral("Attention"), QStringLiteral("Question ?"));
  EXPECT_TRUE(checked);
  // The Esc that closed the box has not also ended the mode, which was on before the box opened.
  EXPECT_EQ(app().HelpMode, 1);
  EXPECT_TRUE(helpPointerShown());
}

}  // namespace
}  // namespace pavek
