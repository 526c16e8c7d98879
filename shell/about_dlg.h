#pragma once

#include <QDialog>

#include "mainwindow/dialog_units.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace pavek {

// The about box (template 2). It has no owner, so the main window stays usable while it is
// shown; a fresh box is made for every showing.
class AboutDlg : public QDialog {
  Q_OBJECT

 public:
  // Template 2: 207 x 122 dialog units, 8-point "MS Sans Serif".
  static constexpr int kTemplateWidth = 207;
  static constexpr int kTemplateHeight = 122;
  static constexpr int kOkButton = 103;
  // Results: Enter closes as OK; the button and Esc close as Cancel. Nobody reads them.
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  explicit AboutDlg(QWidget* parent = nullptr);
  ~AboutDlg() override;

  // Makes a box, waits until it is closed, destroys it and answers its result. While a box is
  // up, it is brought to the front instead and 0 is answered.
  static int run();
  // How many boxes are being waited for now: 0 or 1.
  static int running();

  QPushButton* OkButton() const { return ok_; }
  QLabel* Title() const { return title_; }
  QLabel* Subtitle() const { return subtitle_; }
  const DialogUnits& Units() const { return units_; }
  QSize sizeHint() const override;

 public slots:
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DialogUnits units_;
  QLabel* title_;
  QLabel* subtitle_;
  QPushButton* ok_;
};

}  // namespace pavek
