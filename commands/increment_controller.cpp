/*
 * Holds the backup that the next ones follow. chooseReference reads a set from a drive and either
 * lengthens the chain held or starts a new one; choose then narrows a backup's items by that
 * reference, and statusText describes it.
 */
#include "commands/increment_controller.h"

#include <cstdio>

#include "commands/busy_scope.h"
#include "engine/opened_set.h"
#include "platform/drive_table.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// Always four digits for 16 bits, so 0x1a gives "001a"; with the ending NUL that fits the eight
// bytes.
std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

}  // namespace

bool IncrementController::chooseReference(char driveLetter) {
  ui_.setWaitCursor(true);
  bool opened = false;
  {
    // Opening asks for the last disk and a code and drains events meanwhile.
    BusyScope busy(view_);
    OpenedSet set(ui_, driveLetter);
    if (set.isOpen()) {
      opened = true;
      // The chain is extended on a copy, and base_ is replaced only after follow has returned.
      IncrementBase next = base_.value_or(IncrementBase{});
      const auto record = IncrementBase::recordOf(set);
      // Both the identifier and the name in the record must match the reference held; otherwise
      // the copy is dropped and the chain starts from this set alone.
      const bool follows = base_ && record && record->referenceIdentifier == base_->identifier &&
                           record->referenceName == base_->name;
      if (!follows) next = IncrementBase{};
      next.follow(set, record);
      base_ = std::move(next);
      if (!follows && base_->lastRecord) {
        // Alone, an incremental set knows only what changed before it: the rest would all
        // be stored again.
        ui_.messageBox(
            fillIn(tx("Ce backup est incrémental : il suit le backup %1 (identifiant "
                      "%2).\nPour ne sauver que ce qui a changé depuis le début de la "
                      "chaîne, choisissez d'abord ce backup-là, puis celui-ci."),
                   base_->lastRecord->referenceName, hex4(base_->lastRecord->referenceIdentifier)),
            tx("Depuis un backup"), Buttons::Ok, Icon::Warning);
        // The hourglass is set again after the message, as work on the disk goes on.
        ui_.setWaitCursor(true);
      }
    }
  }
  // The disk of the reference is handed back: the backup asks for its own.
  if (opened && DriveTable::handBack(driveLetter)) {
    ui_.messageBox(tx(kMediumOutText), tx("Depuis un backup"), Buttons::Ok, Icon::None);
  }
  ui_.setWaitCursor(false);
  return opened;
}

std::string IncrementController::statusText() const {
  if (!base_) return {};
  std::string text = fillIn(tx("Incrémental depuis %1 (%2)"), base_->name, hex4(base_->identifier));
  // The chain's length is shown only from two sets on.
  if (base_->sets > 1) text += fillIn(tx(", chaîne de %1 backups"), base_->sets);
  if (checksum_) text += tx(", sommes de contrôle");
  return text;
}

IncrementChoice IncrementController::choose(const std::vector<std::string>& items,
                                            const std::vector<std::string>& scope,
                                            const IncrementChoice::Excluded& excluded) const {
  // Without a reference, every item is written, as in a full backup.
  if (!base_) return IncrementChoice{items, {}, 0};
  return IncrementChoice::of(*base_, scope, items, excluded, checksum_);
}

std::vector<std::string> IncrementController::scopeOf(const SelectionList& list) {
  std::vector<std::string> scope;
  for (const SelectionItem& item : list.items()) scope.push_back(BracketToDir(item.text));
  return scope;
}

}  // namespace pavek
