#pragma once

#include <cstdint>
#include <string_view>

namespace pavek {

// A horizontal gauge inside a progress window, owned by that window.
class Gauge {
 public:
  virtual ~Gauge() = default;
  virtual void setRange(int minimum, int maximum) = 0;
  // Draw as LED segments: spacing in pixels, segment thickness in percent.
  virtual void setLed(int spacing, int thicknessPercent) = 0;
  virtual void setValue(int value) = 0;
  virtual int value() const = 0;
  // A word naming what the gauge measures ("Disk", "Fichiers"); a gauge without room for it
  // ignores it.
  virtual void setCaption(std::string_view /*caption*/) {}
};

// The small window of a running backup or restore: four text lines and two gauges. It never
// closes itself; a confirmed stop request hides it and sets the owner's abort flag.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;

  // Adds a gauge (empty title, horizontal) at client position x, y; the window owns it.
  virtual Gauge* addGauge(int id, int x, int y, int width, int height, int margin) = 0;
  // Creates the window on the screen; a window already created is left unchanged.
  virtual void create() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void bringToTop() = 0;
  virtual void repaintNow() = 0;
  // Line k (0..3) gets position x, y and a copy of text.
  virtual void setLine(int k, int x, int y, std::string_view text) = 0;
  // Line k gets the blank text (43 spaces), keeping its position.
  virtual void blankLine(int k) = 0;
  // What a window may tell beside its lines: the entry being handled, the bytes done of a
  // total (0: not known) and the disk in the drive. A window without room ignores them.
  virtual void setEntry(std::string_view /*name*/) {}
  virtual void setBytes(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
  virtual void setDisk(int /*number*/) {}

  static constexpr std::string_view kBlank = "                                           ";
};

}  // namespace pavek
