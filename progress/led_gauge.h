#pragma once

#include <QWidget>

#include "platform/progress_window.h"

namespace pavek {

// A horizontal gauge: a recessed frame, a margin, and a bar in the highlight colour drawn
// either solid or as LED segments.
class LedGauge : public QWidget, public Gauge {
  Q_OBJECT

 public:
  LedGauge(QWidget* parent, int id, int margin);

  void setRange(int minimum, int maximum) override;
  void setLed(int spacing, int thicknessPercent) override;
  void setValue(int value) override;
  int value() const override { return value_; }
  void setCaption(std::string_view caption) override;
  // The caption with the value as drawn over the bar ("Disk 45 %", "Fichiers 2 / 5"); empty
  // without a caption.
  QString captionText() const;

  // The width in pixels of the filled part of the bar (whole segments in LED style).
  int filledWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect barArea() const;

  int margin_;
  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  int ledSpacing_ = 0;  // 0: solid bar
  int ledThickness_ = 100;
  QString caption_;
};

}  // namespace pavek
