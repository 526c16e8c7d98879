#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QStringListModel>

#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "scripted_ui.h"

namespace pavek {
namespace {

// Dark pixels in a band of the box's viewport: where text is drawn.
int inkIn(SelectionListBox& box, int fromX, int toX) {
  const QImage image = box.viewport()->grab().toImage();
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x) {
      if (qGray(image.pixel(x, y)) < 100) ++ink;
    }
  }
  return ink;
}

// A path longer than the box is drawn whole: scrolled, its end comes into view.
TEST(SelectionListScroll, ALongPathScrollsIntoView) {
  SelectionListBox box;
  QStringListModel model({QStringLiteral("c:\\short"),
                          QStringLiteral("c:\\a\\rather\\long\\path\\of\\many\\directories\\"
                                         "that\\does\\not\\fit\\in\\the\\box.txt")});
  box.setModel(&model);
  box.resize(200, 120);
  box.setHorizontalExtent(640);
  box.show();
  QCoreApplication::processEvents();
  const int width = box.viewport()->width();
  EXPECT_GT(inkIn(box, width - 40, width), 0);  // the long line reaches the right edge
  box.horizontalScrollBar()->setValue(150);
  QCoreApplication::processEvents();
  EXPECT_GT(inkIn(box, 0, width), 0);
  box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(inkIn(box, 0, width), 0);  // past the end of every line
}

// An arrow of the scroll bar moves a few characters, not the whole extent.
TEST(SelectionListScroll, TheArrowStepsAFewCharactersInTheDialog) {
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  dialog.resize(dialog.sizeHint());
  dialog.show();
  SelectionList& list = dialog.Commands().selection();
  list.appendAll(
      {"c:\\a\\rather\\long\\path\\of\\many\\directories\\that\\does\\not\\fit.txt", "c:\\short"});
  QCoreApplication::processEvents();
  SelectionListBox& box = *dialog.Selected();
  const int width = box.viewport()->width();
  EXPECT_GT(inkIn(box, width - 40, width), 0);
  EXPECT_LT(box.horizontalScrollBar()->singleStep(), width / 4);
  box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCoreApplication::processEvents();
  EXPECT_GT(inkIn(box, 0, width), 0);
}

}  // namespace
}  // namespace pavek
