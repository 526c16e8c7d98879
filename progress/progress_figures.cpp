#include "progress/progress_figures.h"

#include <QLocale>

namespace pavek {

namespace {

QString decimal(double value, int decimals) {
  return QLocale(QLocale::French, QLocale::France).toString(value, 'f', decimals);
}

}  // namespace

QString ProgressFigures::size(std::uint64_t bytes) {
  constexpr double kKilo = 1024.0;
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return QStringLiteral("%1 octets").arg(bytes);
  if (value < kKilo * kKilo) return decimal(value / kKilo, 0) + QStringLiteral(" Ko");
  if (value < kKilo * kKilo * kKilo) {
    return decimal(value / (kKilo * kKilo), 1) + QStringLiteral(" Mo");
  }
  return decimal(value / (kKilo * kKilo * kKilo), 2) + QStringLiteral(" Go");
}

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
  if (total != 0 && done > total) done = total;
  QString out = total != 0 ? size(done) + QStringLiteral(" / ") + size(total) : size(done);
  // A speed over less than a second says nothing yet.
  if (elapsedMs < 1000 || done == 0) return out;
  const double perSecond = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
  out += QStringLiteral(" - ") + size(static_cast<std::uint64_t>(perSecond)) + QStringLiteral("/s");
  if (total != 0 && perSecond > 0) {
    const double left = static_cast<double>(total - done) / perSecond;
    out += QStringLiteral(" - reste ") + duration(static_cast<std::int64_t>(left + 0.5));
  }
  return out;
}

}  // namespace pavek
