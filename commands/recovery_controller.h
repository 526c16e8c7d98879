#pragma once

#include <string>

#include "engine/set_journal.h"
#include "engine/set_recovery.h"
#include "platform/ui_services.h"

namespace pavek {

// At the window's start: offers to finish every backup that did not end (its catalogue work
// file is still in the state directory), writing a new last volume beside its last one.
class RecoveryController {
 public:
  explicit RecoveryController(UiServices& ui) : ui_(ui) {}

  // One question per unfinished backup; No asks whether to forget it, else it is asked again
  // at the next start. A backup that wrote no file whole is forgotten without a question.
  void OfferRecovery();

 private:
  // The questions for one unfinished backup, then its finishing.
  void offer(const UnfinishedSet& set);
  // What finishing the backup called archiveName came to.
  void tell(const Recovery& r, const std::string& archiveName);

  UiServices& ui_;
};

}  // namespace pavek
