/*
 * Checks how the main window behaves when it is enlarged and when its texts are too long for it.
 * The dialog is resized in steps, and the geometry of its controls is compared with the step
 * before and with the smallest size. Long paths and an oversized status text are then put in, to
 * see that they are shortened or held back instead of widening anything. Geometry is read after
 * show() and a round of events, since the layout is not settled earlier.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include "commands/main_view.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "one_drive_fixture.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"

namespace pavek {
namespace {

// An empty subclass, which gives these tests a suite name of their own; ui_ and dir_ come from the
// base.
class GrowingWindowTest : public test::OneDriveFixture {};

// The shade frames the five option boxes; every other pair of controls must stay apart.
bool isShade(QWidget* widget) {
  // Recognised by its object name together with a missing accessible name. Both must hold, or a
  // control would drop out of the overlap check.
  return widget->objectName() == QStringLiteral("ctl-1") && widget->accessibleName().isEmpty();
}

TEST_F(GrowingWindowTest, AtThreeSizesNoControlOverlapsAnotherAndTheListsTakeTheRoom) {
  pavekTDLGClient dialog(ui_);
  // The size hint is also the minimum, so the sizes below are given as additions to it.
  const QSize base = dialog.sizeHint();
  EXPECT_EQ(dialog.minimumSize(), base);
  struct Size {
    int dx, dy;
  };
  // The order matters: each size is larger than the one before in both directions, and each pass
  // compares itself with the previous one. The first has nothing to compare with, hence the test
  // for dx > 0.
  const Size sizes[] = {{0, 0}, {150, 90}, {700, 450}};
  QRect lastVol, lastFiles, lastSelected;
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.dx) + "x" + std::to_string(size.dy));
    dialog.resize(base + QSize(size.dx, size.dy));
    dialog.show();
    QCoreApplication::processEvents();
    QList<QWidget*> controls;
    QWidget* shade = nullptr;
    // Direct children only, because a widget placed inside a list, such as the folder line, would
    // overlap its parent by design. Menus are children too but open as windows of their own.
    for (QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (qobject_cast<QMenu*>(widget) != nullptr) continue;
      if (isShade(widget)) {
        shade = widget;
        continue;
      }
      controls << widget;
      EXPECT_TRUE(dialog.rect().contains(widget->geometry()))
          << widget->accessibleName().toStdString();
    }
    ASSERT_NE(shade, nullptr);
    for (int i = 0; i < controls.size(); ++i) {
      // Starting at i + 1 takes each pair once and keeps a control from being compared with
      // itself.
      for (int j = i + 1; j < controls.size(); ++j) {
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << controls[i]->accessibleName().toStdString() << " / "
            << controls[j]->accessibleName().toStdString();
      }
    }
    for (QCheckBox* box : {dialog.TreeCheck(), dialog.ProtectCheck()}) {
      EXPECT_TRUE(shade->geometry().contains(box->geometry()));
    }
    const QRect vol = dialog.VolBrow()->geometry();
    const QRect files = dialog.FileBrow()->geometry();
    const QRect selected = dialog.Selected()->geometry();
    if (size.dx > 0) {
      // Every list is taller, the file list wider and the selection list wider still.
      EXPECT_EQ(vol.height() - lastVol.height(), files.height() - lastFiles.height());
      EXPECT_GT(vol.height(), lastVol.height());
      EXPECT_GT(files.width(), lastFiles.width());
      // The added width is divided unevenly: the selection list must gain more of it than the file
      // list.
      EXPECT_GT(selected.width() - lastSelected.width(), files.width() - lastFiles.width());
      EXPECT_GT(selected.height(), lastSelected.height());
      // The bottom row follows the bottom edge, the size total the right one.
      EXPECT_EQ(dialog.height() - dialog.Button(ControlId::Quit)->geometry().bottom(),
                base.height() - dialog.Units().rect(273, 199, 51, 24).bottom());
      // Units().rect turns a rectangle of the dialog's layout into pixels. The gap to the right
      // edge must stay what it is at the base size, however far the window has grown.
      EXPECT_EQ(dialog.width() - dialog.SizeBox()->geometry().right(),
                base.width() - dialog.Units().rect(279, 5, 49, 10).right());
    }
    lastVol = vol;
    lastFiles = files;
    lastSelected = selected;
  }
}

TEST_F(GrowingWindowTest, ALongPathKeepsItsEndAndShowsWholeInItsTooltip) {
  pavekTDLGClient dialog(ui_);
  dialog.resize(dialog.sizeHint());
  dialog.show();
  // Three characters and then eleven per folder pass 140 at the thirteenth, giving 146; with the
  // file name the path has 160, too long for the 300 pixel label below.
  std::string path = "c:\\";
  while (path.size() < 140) path += "repertoire\\";
  path += "fin-du-nom.txt";
  dialog.Commands().selection().insertSorted(path);
  QCoreApplication::processEvents();
  const QModelIndex row = dialog.Selected()->model()->index(0, 0);
  EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QString::fromStdString(path));
  EXPECT_EQ(dialog.Selected()->textElideMode(), Qt::ElideMiddle);
  // The line is no wider than the scrolling extent, so the elision keeps the file name.
  EXPECT_LE(dialog.Selected()->visualRect(row).width(),
            std::max(640, dialog.Selected()->viewport()->width()));
  EXPECT_EQ(dialog.FileBrow()->textElideMode(), Qt::ElideMiddle);

  // A label on its own, outside the dialog: eliding in the middle keeps both the drive and the
  // file name, while the tooltip holds the whole path.
  ElidedLabel label(Qt::ElideMiddle);
  label.resize(300, 20);
  label.setFullText(QString::fromStdString(path));
  EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("fin-du-nom.txt")));
  EXPECT_TRUE(label.shownText().startsWith(QStringLiteral("c:\\")));
  EXPECT_EQ(label.toolTip(), QString::fromStdString(path));
}

TEST_F(GrowingWindowTest, TheLineAboveTheFileListNamesTheBrowsedFolder) {
  dir_.makeDirectory("c/docs/sub");
  pavekTDLGClient dialog(ui_);
  EXPECT_EQ(dialog.BrowsedFolder()->text(), QString());
  // The row is set from code and the handlers are called directly, so the test does not depend on
  // mouse events.
  dialog.VolBrow()->setCurrentRow(0);
  dialog.DriveChanged();
  EXPECT_EQ(dialog.BrowsedFolder()->text(), QStringLiteral("c:\\"));
  // The second entry can be found only if the first double click has filled the list with the
  // contents of docs. The assertion guards front() on an empty result.
  for (const char* entry : {"[docs]", "[sub]"}) {
    const QList<QListWidgetItem*> found =
        dialog.FileBrow()->findItems(QString::fromUtf8(entry), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry;
    dialog.FileBrow()->setCurrentItem(found.front());
    dialog.FileDoubleClicked();
  }
  EXPECT_EQ(dialog.BrowsedFolder()->text(), QStringLiteral("c:\\docs\\sub"));
  EXPECT_EQ(dialog.BrowsedFolder()->toolTip(), QStringLiteral("c:\\docs\\sub"));
  // A line across the top of the list box, above its items, which keeps its place.
  dialog.resize(dialog.sizeHint() + QSize(200, 100));
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.BrowsedFolder()->parentWidget(), dialog.FileBrow());
  EXPECT_TRUE(dialog.FileBrow()->rect().contains(dialog.BrowsedFolder()->geometry()));
  // The viewport begins below the line, so the first item is not hidden behind it.
  EXPECT_GE(dialog.FileBrow()->viewport()->geometry().top(),
            dialog.BrowsedFolder()->geometry().bottom());
  EXPECT_GE(dialog.BrowsedFolder()->width(), dialog.FileBrow()->viewport()->width());
}

TEST_F(GrowingWindowTest, TheStatusBarNeverWidensTheWindowAndRestoreModeIsNamed) {
  SDIDecFrame frame(ui_, nullptr, QString::fromUtf8(pavekApp::kName));
  frame.show();
  QCoreApplication::processEvents();
  const int width = frame.width();
  // Four hundred characters are far wider than the window. The minimum size hint is checked as
  // well as the width, since a larger one would let the layout widen the window later.
  frame.Client()->showDiskEstimate(std::string(400, 'x'));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.width(), width);
  EXPECT_LE(frame.minimumSizeHint().width(), width);
  EXPECT_GE(frame.minimumSize().width(), frame.Client()->sizeHint().width());

  // The label exists from the start and is merely hidden, so it can be looked up before the mode
  // changes. Title and label must follow the mode together, both into restore and back out of it.
  auto* mode = frame.statusBar()->findChild<QLabel*>(QStringLiteral("modeRestore"));
  ASSERT_NE(mode, nullptr);
  EXPECT_FALSE(mode->isVisible());
  frame.Client()->setMode(DialogMode::Restore);
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("PAVEK Backup/Restore - Mode restore"));
  EXPECT_TRUE(mode->isVisible());
  EXPECT_EQ(mode->text(), QStringLiteral("Mode restore"));
  frame.Client()->setMode(DialogMode::Selection);
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("PAVEK Backup/Restore"));
  EXPECT_FALSE(mode->isVisible());
}

}  // namespace
}  // namespace pavek
