/*
 * Supplies gauges that only remember their last value, and clears the caller's abort flag at
 * construction.
 */
#include "platform/silent_progress_window.h"

namespace pavek {

namespace {

class SilentGauge : public Gauge {
 public:
  void setRange(int, int) override {}
  void setLed(int, int) override {}
  void setValue(int value) override { value_ = value; }
  int value() const override { return value_; }

 private:
  int value_ = 0;
};

}  // namespace

SilentProgressWindow::SilentProgressWindow(std::uint16_t* abortFlag) {
  if (abortFlag != nullptr) *abortFlag = 0;
}

Gauge* SilentProgressWindow::addGauge(int, int, int, int, int, int) {
  // Each gauge is allocated on its own, so pointers handed out earlier survive the vector's
  // growth.
  gauges_.push_back(std::make_unique<SilentGauge>());
  return gauges_.back().get();
}

}  // namespace pavek
