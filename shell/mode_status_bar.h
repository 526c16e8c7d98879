#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

namespace pavek {

// The frame's status bar: a message area on the left and keyboard-mode indicators on the
// right, each showing its label while its mode is on and blanks while it is off.
class ModeStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // Mode bits, in the order of the labels of string 32530.
  enum Mode {
    Extended = 0,
    CapsLock = 1,
    NumLock = 2,
    ScrollLock = 3,
    Overtype = 4,
    Recording = 5
  };
  static constexpr int kModeCount = 6;

  // modeMask: one bit per mode shown (30: caps, num, scroll and overtype).
  explicit ModeStatusBar(QWidget* parent, int modeMask = 30);
  ~ModeStatusBar() override;

  void setModeOn(Mode mode, bool on);
  void toggleMode(Mode mode);
  // The indicator of a mode, nullptr for a mode outside the mask.
  QLabel* indicator(Mode mode) const { return indicators_[mode]; }
  QString modeLabel(Mode mode) const { return labels_[mode]; }
  // Brings caps, num and scroll lock in line with the keyboard, where the platform can tell.
  void syncLocks();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QString, kModeCount> labels_;
  std::array<QString, kModeCount> blanks_;
  std::array<QLabel*, kModeCount> indicators_{};
  std::array<bool, kModeCount> on_{};
};

}  // namespace pavek
