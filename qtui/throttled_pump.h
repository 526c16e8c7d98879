#pragma once

#include <chrono>

namespace pavek {

// The pump of the Qt window (QtUiServices::pumpMessages): handles the pending events without
// waiting, but at most once every few milliseconds. Between those it only reads a steady
// clock, so the engine and the codec may call it as often as they like.
class ThrottledPump {
 public:
  static void pump();
  static void setInterval(std::chrono::microseconds interval);
  static std::chrono::microseconds interval();
  // How many times events were actually handled (for the tests).
  static long passes();
};

}  // namespace pavek
