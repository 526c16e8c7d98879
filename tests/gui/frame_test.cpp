/*
 * Tests the frame window around the dialog and the application object that runs it: menus, status
 * bar, sizes, keys, the question asked on quitting and the exit code of the loop. The SDIDecFrame
 * tests build their own frame and act on it directly, with messages answered by a ScriptedUi. The
 * tests of the running program go through runApp, which lends the application a scripted UI,
 * enters its loop and lets the test act from a timer inside it. The application object is shared
 * by the process, so what is set on it is put back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "shell/about_dlg.h"
#include "shell/frame_strings.h"
#include "shell/mode_status_bar.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"
#include "test_directory.h"

namespace pavek {
namespace {

// Closing the frame and pressing the Quit button ask this same question, so the tests of both
// share the text.
constexpr const char* kQuitQuestion = "Voulez-vous vraiment quitter l'application ?";

// The cast is unchecked: it holds because main() of the test program creates a pavekApp as the one
// application object.
pavekApp& app() {
  return *static_cast<pavekApp*>(QCoreApplication::instance());
}

// Runs app().Run() with a scripted UI; `during` runs once the loop has started, and the loop
// is ended with 42 after a while unless the program ends it first.
int runApp(test::ScriptedUi& ui, int showState, std::function<void()> during) {
  // The UI belongs to the calling test and dies with it, so the pointer is cleared once Run() has
  // returned, and the show state goes back to normal for the next test.
  app().useUi(&ui);
  app().setRequestedShowState(showState);
  // A zero timer cannot fire before the loop runs, so `during` finds the program already started.
  // It is captured by reference, which holds because Run() returns before this function does.
  QTimer start;
  start.setSingleShot(true);
  QObject::connect(&start, &QTimer::timeout, [&] { during(); });
  // 42 differs from the codes the tests expect of the program itself (0, 5 and -1), so it means
  // that nothing ended the loop within 400 milliseconds.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(42); });
  start.start(0);
  limit.start(400);
  const int result = app().Run();
  app().useUi(nullptr);
  app().setRequestedShowState(pavekApp::kShowNormal);
  return result;
}

TEST(FrameStrings, IndicatorLabelsAndHints) {
  EXPECT_EQ(FrameStrings::get(32530), QStringLiteral("EXT|CAPS|NUM|SCRL|OVR|REC"));
  // Six fields, as in 32530, so the two strings match field by field; without the bars only white
  // space is left.
  EXPECT_EQ(FrameStrings::get(32531).split(u'|').size(), 6);
  EXPECT_TRUE(FrameStrings::get(32531).remove(u'|').trimmed().isEmpty());
  EXPECT_EQ(FrameStrings::get(61536), QStringLiteral("Fermer la fenêtre."));
  EXPECT_EQ(FrameStrings::get(61744), QStringLiteral("Ouvrir la liste des tâches"));
  // An unknown number gives an empty string, not an error.
  EXPECT_EQ(FrameStrings::get(1), QString());
}

TEST(SDIDecFrame, TitleIconMenuClientAndStatusBar) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("PAVEK Backup/Restore"));
  ASSERT_FALSE(frame.windowIcon().isNull());
  // value(0) gives an invalid size when the icon has none, so an empty list fails the comparison
  // instead of being read out of range.
  EXPECT_EQ(frame.windowIcon().availableSizes().value(0), QSize(32, 32));
  ASSERT_NE(frame.Client(), nullptr);
  EXPECT_EQ(frame.centralWidget(), frame.Client());
  EXPECT_FALSE(frame.Client()->isWindow());  // a child: its own caption is not shown

  const QList<QAction*> menus = frame.menuBar()->actions();
  // Fatal on a mismatch, because the entries are indexed below.
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("&Gest. Fichier"));
  EXPECT_EQ(menus[0]->menu(), frame.Client()->Menu());
  EXPECT_EQ(menus[0]->menu()->actions().size(), 6);
  EXPECT_EQ(menus[1]->text(), QStringLiteral("&Backup"));

  ModeStatusBar* bar = frame.StatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame.statusBar(), bar);
  // EXT and REC have labels in string 32530 but get no box in the bar; callers must expect null
  // for them.
  EXPECT_EQ(bar->indicator(ModeStatusBar::Extended), nullptr);
  EXPECT_EQ(bar->indicator(ModeStatusBar::Recording), nullptr);
  const ModeStatusBar::Mode shown[] = {ModeStatusBar::CapsLock, ModeStatusBar::NumLock,
                                       ModeStatusBar::ScrollLock, ModeStatusBar::Overtype};
  const char* labels[] = {"CAPS", "NUM", "SCRL", "OVR"};
  // Starting at -1 lets the first box sit at x 0; from there each box must lie to the right of the
  // one before, in the order of `shown`.
  int lastX = -1;
  frame.show();
  QCoreApplication::processEvents();
  for (int i = 0; i < 4; ++i) {
    QLabel* box = bar->indicator(shown[i]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(bar->modeLabel(shown[i]), QString::fromUtf8(labels[i]));
    // The offscreen platform cannot tell the lock states: every indicator stays blank.
    EXPECT_TRUE(box->text().trimmed().isEmpty()) << labels[i];
    // The box is blank here and must still be wide enough for its label, so a mode that comes on
    // has room for its text.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QString::fromUtf8(labels[i])));
    EXPECT_GT(box->x(), lastX) << labels[i];
    lastX = box->x();
  }
  EXPECT_EQ(bar->font().pointSize(), 10);
}

// The window is as high as the menu, the dialog's hint and 30 pixels together, and the client and
// the status bar divide the last two. A bar 22 pixels high, for example, would leave the client
// the dialog's height plus 8. Events are processed after show() so that the layout has settled
// before anything is measured.
TEST(SDIDecFrame, DialogPlusThirtyPixelsShareTheClientArea) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  const QSize dialog = frame.Client()->sizeHint();
  EXPECT_EQ(frame.width(), dialog.width());
  EXPECT_EQ(frame.height(), frame.menuBar()->height() + dialog.height() + 30);
  EXPECT_EQ(frame.Client()->height() + frame.statusBar()->height(), dialog.height() + 30);
  // The status bar fits in the allowance, so no control of the dialog is cut off.
  EXPECT_GE(frame.Client()->height(), dialog.height());
}

// A 1.44M disk holds 1,474,560 bytes, so two take 2,949,120 and a file of 3,000,000 bytes needs a
// third. Compression keeps the figure of 3 and adds a remark, since the figure is an upper bound.
// An empty list shows no text at all.
TEST(SDIDecFrame, TheStatusBarTellsTheDisksABackupOfTheListTakes) {
  const DriveTable saved = DriveTable::current();
  test::TestDirectory dir;
  dir.writeFile("c/notes.txt", std::string(3'000'000, 'n'));
  auto table = DriveTable::parse("c=" + dir.path() + "/c;a=" + dir.makeDirectory("a") + "@1.44M");
  ASSERT_TRUE(table);
  DriveTable::setCurrent(*table);
  {
    test::ScriptedUi ui;
    SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
    auto* estimate = frame.StatusBar()->findChild<QLabel*>(QStringLiteral("diskEstimate"));
    ASSERT_NE(estimate, nullptr);
    EXPECT_EQ(estimate->text(), QString());
    frame.Client()->Commands().selection().AddEntry("c:\\", "notes.txt");
    EXPECT_EQ(estimate->text(), QStringLiteral("Backup : au plus 3 disks de 1,44 Mo"));
    frame.Client()->CompressCheck()->setChecked(true);
    EXPECT_EQ(estimate->text(),
              QStringLiteral("Backup : au plus 3 disks de 1,44 Mo (moins avec la compression)"));
    frame.Client()->Commands().selection().ClearSelection();
    EXPECT_EQ(estimate->text(), QString());
  }
  DriveTable::setCurrent(saved);
}

TEST(SDIDecFrame, InsertWithoutCtrlOrShiftTogglesOvertype) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  // The native window exists only once the frame has been shown. Keys sent to it travel through
  // Qt's own delivery to the focused widget, as typed ones do, rather than to a widget named by
  // the test.
  QWindow* window = frame.windowHandle();
  ASSERT_NE(window, nullptr);
  QLabel* ovr = frame.StatusBar()->indicator(ModeStatusBar::Overtype);
  ASSERT_NE(ovr, nullptr);
  struct Step {
    Qt::KeyboardModifiers modifiers;
    QString shows;
  };
  // The steps build on each other: the first plain Insert turns OVR on, Ctrl and Shift leave it
  // on, the second plain Insert turns it off, and Shift leaves it off.
  const Step steps[] = {
      {Qt::NoModifier, "OVR"}, {Qt::ControlModifier, "OVR"}, {Qt::ShiftModifier, "OVR"},
      {Qt::NoModifier, ""},    {Qt::ShiftModifier, ""},
  };
  for (const Step& step : steps) {
    QTest::keyClick(window, Qt::Key_Insert, step.modifiers);
    EXPECT_EQ(ovr->text().trimmed(), step.shows) << int(step.modifiers);
  }
}

TEST(SDIDecFrame, CloseQuestionNoKeepsTheWindowYesCloses) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  // close() asks its question before it returns, so the answer is queued first. It returns false
  // when the close is refused, and the frame then stays visible.
  ui.expectMessage(kQuitQuestion, Answer::No);
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(frame.isVisible());
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts()[0].caption, "Attention");
  EXPECT_EQ(ui.prompts()[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui.prompts()[0].icon, Icon::Stop);
  ui.expectMessage(kQuitQuestion, Answer::Yes);
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(ui.allExpectationsMet());
}

// In the frame the dialog is a child, not a window of its own: Enter must still reach "A propos"
// once the focus has left a push button, and the focused push button while it has it.
TEST(SDIDecFrame, EnterPressesAProposOrTheFocusedButton) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  pavekTDLGClient* dialog = frame.Client();
  // The spies count clicks over the whole test, so the numbers in the steps are running totals.
  QSignalSpy about(dialog->Button(ControlId::About), &QPushButton::clicked);
  // "A propos" opens the about box and waits for it: close every box that comes up.
  QTimer closer;
  // The about box runs a loop of its own inside keyClick, and this timer goes on firing there.
  // Without it the first Return would never come back.
  QObject::connect(&closer, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<AboutDlg*>(top); box != nullptr && box->isVisible())
        box->accept();
    }
  });
  closer.start(5);
  QSignalSpy backup(dialog->Button(ControlId::Backup), &QPushButton::clicked);
  // The one Backup pressed finds the list empty.
  ui.expectMessage("Aucun fichier sélectionné !");
  struct Step {
    QWidget* focus;
    int about;
    int backup;
  };
  // Return on ProtectCheck makes the totals 1 and 0; on Backup it presses Backup itself, giving 1
  // and 1; back on ProtectCheck it is 2 and 1. The list, the combo and the size box then add one
  // to About each.
  const Step steps[] = {
      {dialog->ProtectCheck(), 1, 0}, {dialog->Button(ControlId::Backup), 1, 1},
      {dialog->ProtectCheck(), 2, 1}, {dialog->Selected(), 3, 1},
      {dialog->DriveCombo(), 4, 1},   {dialog->SizeBox(), 5, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.focus->objectName().toStdString());
    step.focus->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(step.focus, Qt::Key_Return);
    EXPECT_EQ(about.count(), step.about);
    EXPECT_EQ(backup.count(), step.backup);
    // The default moves to Backup while that button has the focus and returns to About when the
    // focus goes elsewhere.
    EXPECT_EQ(dialog->Button(ControlId::About)->isDefault(),
              step.focus != dialog->Button(ControlId::Backup));
  }
  // Return was pressed on this check box twice and must have gone to About both times without
  // ticking it.
  EXPECT_FALSE(dialog->ProtectCheck()->isChecked());
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST(PavekApp, ShowStateRule) {
  // 0, 1 and 7 are kept and the other values listed become 1. A request for 3 therefore gives an
  // ordinary window.
  const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {1, 1}, {2, 1}, {3, 1},
                                       {4, 1}, {5, 1}, {6, 1}, {8, 1}, {9, 1}};
  for (const auto& [requested, used] : cases) {
    EXPECT_EQ(pavekApp::AdjustShowState(requested), used) << requested;
  }
  EXPECT_EQ(app().applicationName(), QStringLiteral("PAVEK Backup/Restore"));
  EXPECT_EQ(app().HelpMode, 0);
  EXPECT_FALSE(app().HelpModeCursor.has_value());
}

TEST(PavekApp, RunShowsTheFrameAsTheShowStateSays) {
  struct Case {
    int requested;
    bool visible;
    bool minimized;
  };
  // Hidden, 0, still creates the frame and runs the loop. Minimized, 7, counts as visible too,
  // because Qt reports a minimized window as shown.
  const Case cases[] = {{1, true, false}, {3, true, false}, {0, false, false}, {7, true, true}};
  for (const Case& c : cases) {
    test::ScriptedUi ui;
    // A failed ASSERT leaves the lambda early, before the exit call; this flag then stays false
    // and the limit ends the loop with 42 instead of 5.
    bool checked = false;
    const int result = runApp(ui, c.requested, [&] {
      SDIDecFrame* frame = app().MainWindow();
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->isVisible(), c.visible) << c.requested;
      EXPECT_EQ(frame->isMinimized(), c.minimized) << c.requested;
      checked = true;
      QCoreApplication::exit(5);
    });
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(checked);
    EXPECT_EQ(app().MainWindow(), nullptr);  // destroyed when the loop has ended
  }
}

TEST(PavekApp, QuitButtonYesEndsTheProgramAfterExactlyOneQuestion) {
  test::ScriptedUi ui;
  ui.expectMessage(kQuitQuestion, Answer::Yes);
  // The click comes from inside the loop, where the frame exists; MainWindow() is null again once
  // Run() has returned.
  const int result = runApp(ui, pavekApp::kShowNormal,
                            [] { app().MainWindow()->Client()->Button(ControlId::Quit)->click(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ui.prompts().size(), 1u);  // the frame's close check is not run
}

TEST(PavekApp, QuitButtonNoKeepsTheProgramRunning) {
  test::ScriptedUi ui;
  ui.expectMessage(kQuitQuestion, Answer::No);
  const int result = runApp(ui, pavekApp::kShowNormal,
                            [] { app().MainWindow()->Client()->Button(ControlId::Quit)->click(); });
  // The limit timer supplied this code, which shows that No left the loop running.
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ui.prompts().size(), 1u);
}

TEST(PavekApp, ClosingTheFrameWithYesEndsTheLoop) {
  test::ScriptedUi ui;
  ui.expectMessage(kQuitQuestion, Answer::Yes);
  // Yes closes the frame, and that alone ends the loop with 0; nothing else here calls exit.
  const int result = runApp(ui, pavekApp::kShowNormal, [] { app().MainWindow()->close(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ui.prompts().size(), 1u);
}

TEST(PavekApp, AnErrorReachingTheLoopShowsExceptionAndAnswersMinusOne) {
  test::ScriptedUi ui;
  ui.expectMessage("disque illisible", Answer::Ok);
  // The exception is thrown from a timer slot, so it passes through the event loop before Run()
  // turns it into a message with its text and the result -1. The frame is destroyed on this path
  // as well.
  const int result =
      runApp(ui, pavekApp::kHide, [] { throw std::runtime_error("disque illisible"); });
  EXPECT_EQ(result, -1);
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts()[0].caption, "Exception");
  EXPECT_EQ(ui.prompts()[0].buttons, Buttons::Ok);
  EXPECT_EQ(app().MainWindow(), nullptr);
}

}  // namespace
}  // namespace pavek
