#pragma once

#include <QLabel>

namespace pavek {

// A one-line label that never asks for the width of its text: what does not fit is elided
// (in the middle for a path, so its end shows) and the whole text is its tooltip.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  // The text as drawn at the label's present width.
  QString shownText() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
};

}  // namespace pavek
