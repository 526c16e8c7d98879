#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace pavek {

// Keeps each control where the template puts it at the template's size and hands out the room
// a larger window gives: a control moves by a share of the extra width and height and grows by
// another share. Shares along one row add up so that no two controls meet.
// Shares of the extra width (X) and height (Y) by which a control moves and grows.
struct GrowthShare {
  double moveX = 0;
  double growX = 0;
  double moveY = 0;
  double growY = 0;
};

class GrowingLayout {
 public:
  using Share = GrowthShare;

  // base: the control's place at the template's size.
  void add(QWidget* widget, const QRect& base, Share share = {});
  void setShare(QWidget* widget, Share share);
  // extra: how much larger than the template the dialog is (never less than nothing).
  void apply(QSize extra) const;

 private:
  struct Entry {
    QWidget* widget;
    QRect base;
    Share share;
  };
  std::vector<Entry> entries_;
};

}  // namespace pavek
