#pragma once

#include "commands/main_view.h"

namespace pavek {

// Sets the view busy for as long as it lives: for the whole run of a command that runs the
// engine, whatever way the command ends.
class BusyScope {
 public:
  explicit BusyScope(MainView& view) : view_(view) { view_.setBusy(true); }
  ~BusyScope() { view_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainView& view_;
};

}  // namespace pavek
