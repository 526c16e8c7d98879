#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/increment_plan.h"
#include "engine/increment_record.h"
#include "engine/opened_set.h"

namespace pavek {

// The sets an incremental backup follows, folded in order into the tree they leave, and the
// set it names as its reference (the last one folded in).
class IncrementBase {
 public:
  IncrementPlan::Tree tree;
  std::uint16_t identifier = 0;  // of the last set of the chain
  std::string name;              // its volumes' name ("pak")
  // How many sets were folded in.
  std::size_t sets = 0;
  // The increment record of the last set folded in, when it had one: the set it follows.
  std::optional<IncrementRecord> lastRecord;

  // Folds one more open set of the chain in: its deletions go, its entries come in.
  void follow(OpenedSet& set) { follow(set, recordOf(set)); }
  // The same, with the set's record read already.
  void follow(OpenedSet& set, std::optional<IncrementRecord> record);

  // The increment record a set carries; nullopt when it has none or it cannot be read (the
  // user was told of an entry that could not be read).
  static std::optional<IncrementRecord> recordOf(OpenedSet& set);
  // The increment record restored as a file at hostPath; nullopt when it is none.
  static std::optional<IncrementRecord> recordAt(const std::string& hostPath);
};

}  // namespace pavek
