#include "progress/t_install_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <string>

#include "platform/shown_bytes.h"
#include "progress/led_gauge.h"
#include "progress/progress_figures.h"

namespace pavek {

TInstallWindow::TInstallWindow(std::uint16_t* abortFlag, StopQuestion question)
    : QWidget(nullptr),
      Blank(QString::fromLatin1(kBlank.data(), static_cast<qsizetype>(kBlank.size()))),
      AbortFlag(abortFlag),
      question_(question ? std::move(question) : StopQuestion(&TInstallWindow::askStop)) {
  setWindowTitle(tr("Install"));
  setObjectName(QStringLiteral("TInstallWindow"));
  // A running backup must not end the program by being the last window left.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
  }
  if (AbortFlag != nullptr) *AbortFlag = 0;
  stop_ = new QPushButton(tr("&Stop"), this);
  stop_->setObjectName(QStringLiteral("stop"));
  stop_->setAutoDefault(false);
  connect(stop_, &QPushButton::clicked, this, [this] { close(); });
  elapsedMs_ = [this] { return started_.isValid() ? started_.elapsed() : 0; };
}

TInstallWindow::~TInstallWindow() = default;

namespace {

QFont smallFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(10);
  return font;
}

// Below the lower gauge (y 90, 17 high): the figures and "Stop".
constexpr int kBottomRowTop = 109;

}  // namespace

void TInstallWindow::setEntry(std::string_view name) {
  const std::string shown = ShownBytes::escaped(name);
  entry_ = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  update();
}

void TInstallWindow::setBytes(std::uint64_t done, std::uint64_t total) {
  if (!started_.isValid()) started_.start();
  bytesKnown_ = true;
  done_ = done;
  total_ = total;
  update();
}

void TInstallWindow::setDisk(int number) {
  disk_ = number;
  update();
}

QString TInstallWindow::diskText() const {
  return disk_ > 0 ? tr("Disk %1").arg(disk_) : QString();
}

QString TInstallWindow::figuresText() const {
  if (!bytesKnown_) return {};
  return ProgressFigures::text(done_, total_, elapsedMs_());
}

void TInstallWindow::setElapsedSource(std::function<qint64()> elapsedMs) {
  elapsedMs_ = std::move(elapsedMs);
}

void TInstallWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int height = std::clamp(event->size().height() - kBottomRowTop - 2, 14, 22);
  stop_->setGeometry(event->size().width() - 58, kBottomRowTop, 50, height);
}

void TInstallWindow::keyPressEvent(QKeyEvent* event) {
  // Esc asks to stop, as the close box does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

Gauge* TInstallWindow::addGauge(int id, int x, int y, int width, int height, int margin) {
  auto* gauge = new LedGauge(this, id, margin);
  gauge->setGeometry(x, y, width, height);
  gauge->QWidget::show();
  gauges_.push_back(gauge);
  return gauge;
}

void TInstallWindow::create() {
  // The window is made visible, as a frame window created with the visible style is.
  if (created_) return;
  created_ = true;
  QWidget::show();
}

void TInstallWindow::show() {
  created_ = true;
  showNormal();
}

void TInstallWindow::hide() {
  QWidget::hide();
}

void TInstallWindow::bringToTop() {
  raise();
  activateWindow();
}

void TInstallWindow::repaintNow() {
  if (!isVisible()) return;
  // The owners ask after every block: a painting at most every few milliseconds shows the same
  // progress, and the request in between is kept for the next pass of the event loop.
  if (painted_.isValid() && painted_.elapsed() < kRepaintIntervalMs) {
    update();
    return;
  }
  painted_.start();
  repaint();
}

void TInstallWindow::setLine(int k, int x, int y, std::string_view text) {
  if (k < 0 || k >= static_cast<int>(Lines.size())) return;
  Line& line = Lines[static_cast<std::size_t>(k)];
  line.x = x;
  line.y = y;
  const std::string shown = ShownBytes::escaped(text);
  line.text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  update();
}

void TInstallWindow::blankLine(int k) {
  if (k < 0 || k >= static_cast<int>(Lines.size())) return;
  Lines[static_cast<std::size_t>(k)].text = Blank;
  update();
}

void TInstallWindow::setStopQuestion(StopQuestion question) {
  question_ = question ? std::move(question) : StopQuestion(&TInstallWindow::askStop);
}

bool TInstallWindow::askStop(QWidget* window) {
  QMessageBox box(QMessageBox::Warning, tr("Attention"), tr("Voulez-vous arreter ?"),
                  QMessageBox::Yes | QMessageBox::No, window);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() != QMessageBox::No;
}

QFont TInstallWindow::lineFont() {
  static const QFont font = [] {
    QFont f(QStringLiteral("MS Serif"));
    f.setStyleHint(QFont::Serif, QFont::PreferQuality);
    f.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"),
                   QStringLiteral("Liberation Serif"), QStringLiteral("serif")});
    // The system's height counts the whole line, leading included.
    int pixels = 20;
    f.setPixelSize(pixels);
    while (pixels > 8 && QFontMetrics(f).height() > 20) f.setPixelSize(--pixels);
    return f;
  }();
  return font;
}

void TInstallWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Button));
  // The bevel is drawn for the outer size; the edges beyond the client area are clipped.
  const QColor light = colours.color(QPalette::Light);
  const QColor shadow = colours.color(QPalette::Dark);
  painter.fillRect(0, 0, kWidth, 2, light);
  painter.fillRect(0, 2, 2, kHeight - 2, light);
  painter.fillRect(1, kHeight - 2, kWidth - 1, 2, shadow);
  painter.fillRect(kWidth - 2, 1, 2, kHeight - 3, shadow);

  const QFont font = lineFont();
  painter.setFont(font);
  painter.setPen(colours.color(QPalette::WindowText));
  const int ascent = QFontMetrics(font).ascent();
  for (const Line& line : Lines) {
    if (!line.text) continue;
    painter.drawText(line.x, line.y + ascent, *line.text);
  }

  // Beside the lines: the disk at the end of the step's line, the entry under it, the figures
  // beside "Stop".
  painter.setFont(smallFont());
  const int right = width() - 10;
  if (disk_ > 0) {
    painter.drawText(QRect(150, 32, right - 150, 14), Qt::AlignRight | Qt::AlignVCenter,
                     diskText());
  }
  if (!entry_.isEmpty()) {
    const QRect area(20, 46, 232, 13);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(entry_, Qt::ElideMiddle, area.width()));
  }
  const QString figures = figuresText();
  if (!figures.isEmpty()) {
    const QRect area(8, kBottomRowTop, stop_->x() - 10, stop_->height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(figures, Qt::ElideRight, area.width()));
  }
}

void TInstallWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!question_(this)) {
    if (AbortFlag != nullptr) *AbortFlag = 0;
    return;
  }
  QWidget::hide();
  if (AbortFlag != nullptr) *AbortFlag = 1;
}

void TInstallWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // 280 x 150 is the outer size; once the frame is known, give the client what is left.
  if (outerSizeFixed_) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  outerSizeFixed_ = true;
  resize(kWidth - frame.width(), kHeight - frame.height());
}

}  // namespace pavek
