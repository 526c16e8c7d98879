#pragma once

#include <chrono>

namespace pavek {

// pump_messages for the Qt window: handles the pending events without waiting, but at most
// once every few milliseconds. Between those it only reads a steady clock, so the codec may
// call it for every byte it codes.
class ThrottledPump {
 public:
  static void pump();
  // Installs pump() as the platform's pump_messages hook.
  static void install();
  static void setInterval(std::chrono::microseconds interval);
  static std::chrono::microseconds interval();
  // How many times events were actually handled (for the tests).
  static long passes();
};

}  // namespace pavek
