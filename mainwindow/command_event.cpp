/*
 * Carries a menu command's number in an event whose type is registered with Qt once, on first use.
 */
#include "mainwindow/command_event.h"

namespace pavek {

CommandEvent::CommandEvent(int command) : QEvent(eventType()), command_(command) {}

QEvent::Type CommandEvent::eventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace pavek
