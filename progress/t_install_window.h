#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/progress_window.h"

class QPushButton;

namespace pavek {

class LedGauge;

// The small window of a running backup or restore. A request to close it asks
// "Voulez-vous arreter ?": Yes hides it and sets the owner's abort flag to 1, No sets the flag
// to 0. It never closes itself; only its owner destroys it.
class TInstallWindow : public QWidget, public ProgressWindow {
  Q_OBJECT

 public:
  // Asks the close question over the window; true means stop.
  using StopQuestion = std::function<bool(QWidget* window)>;

  static constexpr int kWidth = 280;  // outer size
  static constexpr int kHeight = 150;
  // repaintNow paints at once at most this often.
  static constexpr qint64 kRepaintIntervalMs = 40;

  explicit TInstallWindow(std::uint16_t* abortFlag, StopQuestion question = {});
  ~TInstallWindow() override;

  Gauge* addGauge(int id, int x, int y, int width, int height, int margin) override;
  void create() override;
  void show() override;
  void hide() override;
  void bringToTop() override;
  void repaintNow() override;
  void setLine(int k, int x, int y, std::string_view text) override;
  void blankLine(int k) override;
  void setEntry(std::string_view name) override;
  void setBytes(std::uint64_t done, std::uint64_t total) override;
  void setDisk(int number) override;

  struct Line {
    int x = 0;
    int y = 0;
    std::optional<QString> text;
  };
  const Line& line(int k) const { return Lines.at(static_cast<std::size_t>(k)); }
  const std::vector<LedGauge*>& gauges() const { return gauges_; }
  void setStopQuestion(StopQuestion question);
  // "Stop": asks the close question, as closing the window does.
  QPushButton* stopButton() const { return stop_; }
  const QString& entry() const { return entry_; }
  int disk() const { return disk_; }
  // "Disk 2" once a disk is known.
  QString diskText() const;
  // Bytes done of the total, speed and time left.
  QString figuresText() const;
  // The clock of the speed, for a test that stands in for time.
  void setElapsedSource(std::function<qint64()> elapsedMs);
  // The question the window asks unless told otherwise: a warning box, Yes the default.
  static bool askStop(QWidget* window);
  // The serif face standing in for "MS Serif", 20 pixels from top to bottom of a line.
  static QFont lineFont();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString Blank;
  std::array<Line, 4> Lines;
  std::uint16_t* AbortFlag;
  StopQuestion question_;
  std::vector<LedGauge*> gauges_;
  bool created_ = false;
  bool outerSizeFixed_ = false;
  QElapsedTimer painted_;
  QPushButton* stop_ = nullptr;
  QString entry_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  bool bytesKnown_ = false;
  int disk_ = 0;
  QElapsedTimer started_;  // since the first bytes were told
  std::function<qint64()> elapsedMs_;
};

}  // namespace pavek
