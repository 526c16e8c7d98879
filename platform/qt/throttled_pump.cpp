#include "throttled_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "pump_messages.h"

namespace pavek {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds g_interval{5000};
Clock::time_point g_last{};
bool g_inside = false;
long g_passes = 0;

}  // namespace

void ThrottledPump::pump() {
  const Clock::time_point now = Clock::now();
  if (now - g_last < g_interval) return;
  // An event handled here may itself reach a pump point; one level of draining is enough.
  if (g_inside || QCoreApplication::instance() == nullptr) return;
  g_last = now;
  g_inside = true;
  ++g_passes;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  g_inside = false;
}

void ThrottledPump::install() {
  set_pump_messages_hook(&ThrottledPump::pump);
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
