/*
 * Checks the layout of the about box, the result each way of closing it gives, and that the main
 * window stays usable while it is up. AboutDlg::run() returns only once the box is closed, so
 * whatever looks at an open box is queued as a zero timer beforehand and runs while that call
 * waits. The callback finds the box among the application's top-level widgets and has to see it
 * closed, or the waiting call would not come back. Flags set inside the callback prove afterwards
 * that it ran.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "scripted_ui.h"
#include "shell/about_dlg.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"

namespace pavek {
namespace {

// Visibility counts as well as type, so a box that is closed but not yet destroyed is passed over.
// Null when none is up.
AboutDlg* shownAboutBox() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<AboutDlg*>(top);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

// Runs `inside` once the box is up; closes it afterwards if `inside` left it open.
int runAboutBox(const std::function<void(AboutDlg*)>& inside, QPointer<AboutDlg>* seen = nullptr) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    AboutDlg* box = shownAboutBox();
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return;
    // Stored before `inside` can close the box; the QPointer turns null by itself when the box is
    // destroyed.
    if (seen != nullptr) *seen = box;
    ran = true;
    inside(box);
    // The box is read after `inside` may have closed it, so closing has to hide it without
    // destroying it on the spot.
    if (box->isVisible()) box->done(-5);
  });
  const int result = AboutDlg::run();
  EXPECT_TRUE(ran);
  return result;
}

TEST(AboutDlg, TemplateTwo) {
  AboutDlg box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("A propos ..."));
  EXPECT_EQ(box.parentWidget(), nullptr);
  EXPECT_EQ(box.size(), QSize(box.Units().x(207), box.Units().y(122)));
  struct Row {
    QWidget* control;
    QString text;
    int x, y, w, h;
  };
  // QWidget has no text(), so the loop compares only geometry and the texts are checked control by
  // control, picking these rows by index: keep their order.
  const Row rows[] = {
      {box.Title(), "PAVEK Dorvel V1.00", 39, 5, 129, 8},
      {box.Subtitle(), "Logiciel de backup PC/AMIGA", 24, 79, 161, 12},
      {box.OkButton(), "OK", 74, 95, 59, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.toStdString());
    EXPECT_EQ(row.control->geometry(), box.Units().rect(row.x, row.y, row.w, row.h));
  }
  EXPECT_EQ(box.Title()->text(), rows[0].text);
  EXPECT_EQ(box.Subtitle()->text(), rows[1].text);
  EXPECT_EQ(box.OkButton()->text(), rows[2].text);
  EXPECT_TRUE(box.Title()->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(box.Subtitle()->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_EQ(box.OkButton()->objectName(), QStringLiteral("ctl103"));
  EXPECT_EQ(box.font().pointSize(), 8);
  const Qt::WindowFlags flags = box.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(AboutDlg, ClosesWithOkEnterAndEscAFreshBoxEachTime) {
  struct Way {
    const char* name;
    std::function<void(AboutDlg*)> close;
    int result;
  };
  // A click on OK gives kResultCancel, just as Esc and the close button do; only the two Enter
  // keys give kResultOk.
  const Way ways[] = {
      {"OK", [](AboutDlg* box) { QTest::mouseClick(box->OkButton(), Qt::LeftButton); },
       AboutDlg::kResultCancel},
      {"Enter", [](AboutDlg* box) { QTest::keyClick(box->OkButton(), Qt::Key_Return); },
       AboutDlg::kResultOk},
      {"Enter on the keypad",
       [](AboutDlg* box) { QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier); },
       AboutDlg::kResultOk},
      {"Esc", [](AboutDlg* box) { QTest::keyClick(box->OkButton(), Qt::Key_Escape); },
       AboutDlg::kResultCancel},
      {"close button", [](AboutDlg* box) { box->close(); }, AboutDlg::kResultCancel},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QPointer<AboutDlg> seen;
    bool closed = false;
    const int result = runAboutBox(
        [&](AboutDlg* box) {
          way.close(box);
          // Read before runAboutBox closes a box left open, which would otherwise hide a way that
          // does not work.
          closed = !box->isVisible();
        },
        &seen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, way.result);
    EXPECT_TRUE(seen.isNull());  // destroyed once closed: the next one is a new box
    EXPECT_EQ(AboutDlg::running(), 0);
  }
}

TEST(AboutDlg, APropos998OpensItAndTheMainWindowStaysUsable) {
  test::ScriptedUi ui;
  SDIDecFrame frame(ui, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  // A failed ASSERT_NE leaves only the lambda, not the test; `checked` then stays false and is
  // caught after the click.
  bool checked = false;
  QTimer::singleShot(0, [&] {
    AboutDlg* box = shownAboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), nullptr);  // no owner
    EXPECT_EQ(AboutDlg::running(), 1);
    // No widget is modal although the click that opened the box is still waiting, so input reaches
    // the main window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(frame.Client()->Button(ControlId::Backup)->isEnabled());
    // Asked again meanwhile (Enter held on the main window): the same box, not a box in a box.
    frame.Client()->ProtectCheck()->setFocus();
    QTest::keyClick(frame.Client()->ProtectCheck(), Qt::Key_Return);
    frame.Client()->Button(ControlId::About)->click();
    EXPECT_EQ(AboutDlg::running(), 1);
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      shown += qobject_cast<AboutDlg*>(top) != nullptr && top->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    checked = true;
    // Closing the box is what lets the click below return.
    QTest::mouseClick(box->OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(frame.Client()->Button(ControlId::About), Qt::LeftButton);
  EXPECT_TRUE(checked);
  EXPECT_EQ(shownAboutBox(), nullptr);
  EXPECT_EQ(AboutDlg::running(), 0);
  EXPECT_TRUE(ui.prompts().empty());
}

}  // namespace
}  // namespace pavek
