#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdint>

namespace pavek {

// The figures line of a progress window: bytes done of the total, the speed and the time
// left, as French text ("1,2 Mo / 3,4 Mo - 85 Ko/s - reste 0:12") or in the window's language.
class ProgressFigures {
  Q_DECLARE_TR_FUNCTIONS(pavek::ProgressFigures)

 public:
  // How figures are written (French unless the window's language says otherwise).
  static void setLocale(const QLocale& locale);
  // elapsedMs: since the work began; total 0 when it is not known.
  static QString text(std::uint64_t done, std::uint64_t total, std::int64_t elapsedMs);
  // "512 octets", "12 Ko", "1,2 Mo", "3,40 Go": a size in the units a person reads.
  static QString size(std::uint64_t bytes);
  // "0:12", "12:05", "1:02:03".
  static QString duration(std::int64_t seconds);
};

}  // namespace pavek
