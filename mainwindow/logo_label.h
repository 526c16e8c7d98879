#pragma once

#include <QPixmap>
#include <QWidget>

namespace pavek {

// The dialog's bitmap control: shows a picture fitted into its rectangle, keeping the
// picture's proportions. It takes no input.
class LogoLabel : public QWidget {
  Q_OBJECT

 public:
  LogoLabel(const QPixmap& picture, QWidget* parent);
  const QPixmap& picture() const { return picture_; }
  QRect pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace pavek
