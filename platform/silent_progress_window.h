#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/progress_window.h"

namespace pavek {

// A progress window that shows nothing (command line, benchmarks); its gauges keep their values.
class SilentProgressWindow : public ProgressWindow {
 public:
  explicit SilentProgressWindow(std::uint16_t* abortFlag);
  Gauge* addGauge(int id, int x, int y, int width, int height, int margin) override;
  void create() override {}
  void show() override {}
  void hide() override {}
  void bringToTop() override {}
  void repaintNow() override {}
  void setLine(int, int, int, std::string_view) override {}
  void blankLine(int) override {}

 private:
  std::vector<std::unique_ptr<Gauge>> gauges_;
};

}  // namespace pavek
