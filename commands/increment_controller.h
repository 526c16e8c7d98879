#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/main_view.h"
#include "engine/increment_base.h"
#include "engine/increment_choice.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// "Depuis un backup..." in the Backup menu: the sets the next backups follow, read from a
// drive as a restore opens a set (the last disk asked for, the one volume on it taken or
// chosen). While a reference is held, Backup writes only what changed since it, with the
// increment record, as `pavek-cli backup --since` does.
class IncrementController {
 public:
  IncrementController(MainView& view, UiServices& ui) : view_(view), ui_(ui) {}

  // Reads the set whose last disk is in the drive. A set that follows the last one held (its
  // increment record names it) lengthens the chain; any other starts a new one. False, and the
  // reference held stays, when no set could be opened.
  bool chooseReference(char driveLetter);
  // Back to full backups.
  void forget() { base_.reset(); }
  bool active() const { return base_.has_value(); }
  // Where times are not to be trusted: a file of the same size and times is read again and
  // its CRC-32 decides, as `pavek-cli backup --checksum` does.
  void setChecksum(bool on) { checksum_ = on; }
  bool checksum() const { return checksum_; }
  const std::optional<IncrementBase>& base() const { return base_; }

  // The status bar's words while a reference is held; empty otherwise.
  std::string statusText() const;

  // What the next backup writes of items (the DOS paths a full backup would write), the
  // folders of the list (DOS paths, "c:\dir", bracket forms turned into folders) giving what
  // could have been deleted; excluded as IncrementChoice takes it.
  IncrementChoice choose(const std::vector<std::string>& items,
                         const std::vector<std::string>& scope,
                         const IncrementChoice::Excluded& excluded) const;
  // The list's items as the scope of choose takes them.
  static std::vector<std::string> scopeOf(const SelectionList& list);

 private:
  MainView& view_;
  UiServices& ui_;
  std::optional<IncrementBase> base_;
  bool checksum_ = false;
};

}  // namespace pavek
