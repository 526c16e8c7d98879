/*
 * Keeps the abort flag registered with StopSignals for the lifetime of the window; a null flag is
 * neither watched nor unwatched.
 */
#include "cli/stoppable_window.h"

#include "cli/stop_signals.h"

namespace pavek::cli {

StoppableWindow::StoppableWindow(std::uint16_t* abortFlag, std::unique_ptr<ProgressWindow> shown)
    : abortFlag_(abortFlag), shown_(std::move(shown)) {
  if (abortFlag_ != nullptr) StopSignals::watch(abortFlag_);
}

StoppableWindow::~StoppableWindow() {
  if (abortFlag_ != nullptr) StopSignals::unwatch(abortFlag_);
}

}  // namespace pavek::cli
