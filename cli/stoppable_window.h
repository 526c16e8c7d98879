/*
 * Wraps a progress window: the overrides forward to the inner one, while construction and
 * destruction tie an abort flag to the stop signals.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/progress_window.h"

namespace pavek::cli {

// A progress window whose abort flag a stop signal sets (see StopSignals), around the window
// that shows the progress.
class StoppableWindow : public ProgressWindow {
 public:
  // Takes ownership of shown, which must not be null because the forwarding calls dereference it
  // unchecked. abortFlag is only borrowed: it may be null, and otherwise must outlive this object.
  StoppableWindow(std::uint16_t* abortFlag, std::unique_ptr<ProgressWindow> shown);
  ~StoppableWindow() override;
  StoppableWindow(const StoppableWindow&) = delete;
  StoppableWindow& operator=(const StoppableWindow&) = delete;

  Gauge* addGauge(int id, int x, int y, int width, int height, int margin) override {
    return shown_->addGauge(id, x, y, width, height, margin);
  }
  void create() override { shown_->create(); }
  void show() override { shown_->show(); }
  void hide() override { shown_->hide(); }
  void bringToTop() override { shown_->bringToTop(); }
  void repaintNow() override { shown_->repaintNow(); }
  void setLine(int k, int x, int y, std::string_view text) override {
    shown_->setLine(k, x, y, text);
  }
  void blankLine(int k) override { shown_->blankLine(k); }

 private:
  std::uint16_t* abortFlag_;
  std::unique_ptr<ProgressWindow> shown_;
};

}  // namespace pavek::cli
