/*
 * Passes both help commands on to the services, if set.
 */
#include "commands/help_controller.h"

namespace pavek {

void HelpController::Help() {
  if (help_ != nullptr) help_->contents();
}

void HelpController::About() {
  if (help_ != nullptr) help_->about();
}

}  // namespace pavek
