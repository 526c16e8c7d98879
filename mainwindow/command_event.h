#pragma once

#include <QEvent>

namespace pavek {

// A chosen menu command on its way to the main dialog. The dialog sends it through the
// application before running the command, so the application's filter can take it first
// (context help opens the command's topic instead of running it).
class CommandEvent : public QEvent {
 public:
  explicit CommandEvent(int command);

  static QEvent::Type eventType();
  int command() const { return command_; }

 private:
  int command_;
};

}  // namespace pavek
