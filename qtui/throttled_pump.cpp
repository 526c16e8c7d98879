#include "qtui/throttled_pump.h"

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace pavek {

namespace {

std::chrono::microseconds g_interval{5000};
std::chrono::nanoseconds g_last{std::chrono::nanoseconds::min() / 2};
long g_passes = 0;

// The coarse monotonic clock costs a few nanoseconds and ticks every millisecond or so,
// which is all a throttle of a few milliseconds needs.
std::chrono::nanoseconds now() {
  timespec ts{};
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace

void ThrottledPump::pump() {
  const std::chrono::nanoseconds time = now();
  if (time - g_last < g_interval) return;
  if (QCoreApplication::instance() == nullptr) return;
  // Stamped before draining: a command started by one of these events may pump again.
  g_last = time;
  ++g_passes;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ThrottledPump::setInterval(std::chrono::microseconds interval) {
  g_interval = interval;
}

std::chrono::microseconds ThrottledPump::interval() {
  return g_interval;
}

long ThrottledPump::passes() {
  return g_passes;
}

}  // namespace pavek
