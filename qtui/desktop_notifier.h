#pragma once

#include <QString>

namespace pavek {

// A one-line desktop notification through the freedesktop notification service on the
// session bus. Without a session bus or without the service nothing is shown and nothing
// waits.
class DesktopNotifier {
 public:
  // True when the service took the notification (it was asked; its answer is not awaited).
  static bool notify(const QString& summary, const QString& body);
};

}  // namespace pavek
