/*
 * Formats byte counts, durations and the progress line built from them. text combines size and
 * duration, adding speed and time left only when there is enough to compute them; decimals follow
 * one shared locale.
 */
#include "progress/progress_figures.h"

namespace pavek {

namespace {

// Answers a reference, so setLocale replaces the shared object and later figures follow it.
QLocale& figuresLocale() {
  static QLocale locale(QLocale::French, QLocale::France);
  return locale;
}

QString decimal(double value, int decimals) {
  return figuresLocale().toString(value, 'f', decimals);
}

}  // namespace

void ProgressFigures::setLocale(const QLocale& locale) {
  figuresLocale() = locale;
}

QString ProgressFigures::size(std::uint64_t bytes) {
  constexpr double kKilo = 1024.0;
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return tr("%1 octets").arg(bytes);
  if (value < kKilo * kKilo) return tr("%1 Ko").arg(decimal(value / kKilo, 0));
  if (value < kKilo * kKilo * kKilo) {
    return tr("%1 Mo").arg(decimal(value / (kKilo * kKilo), 1));
  }
  return tr("%1 Go").arg(decimal(value / (kKilo * kKilo * kKilo), 2));
}

// Hours appear only when there are some: 3723 seconds give "1:02:03", 65 give "1:05". Negative
// input counts as 0.
QString ProgressFigures::duration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  const std::int64_t rest = seconds % 60;
  if (hours > 0) {
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

QString ProgressFigures::text(std::uint64_t done, std::uint64_t total, std::int64_t elapsedMs) {
  // Keeps total - done below from wrapping around, as both are unsigned.
  if (total != 0 && done > total) done = total;
  QString out = total != 0 ? size(done) + QStringLiteral(" / ") + size(total) : size(done);
  // A speed over less than a second says nothing yet.
  if (elapsedMs < 1000 || done == 0) return out;
  // 1 Mo done of 3 in 4000 ms is 262144 bytes a second, shown as 256 Ko/s; the 2 Mo left then take
  // 8 seconds, "0:08".
  const double perSecond = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
  out += QStringLiteral(" - ") + tr("%1/s").arg(size(static_cast<std::uint64_t>(perSecond)));
  if (total != 0 && perSecond > 0) {
    const double left = static_cast<double>(total - done) / perSecond;
    out +=
        QStringLiteral(" - ") + tr("reste %1").arg(duration(static_cast<std::int64_t>(left + 0.5)));
  }
  return out;
}

}  // namespace pavek
