#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/set_opening.h"
#include "engine/increment_plan.h"
#include "engine/increment_record.h"

namespace pavek::cli {

// The sets an incremental backup follows (--since, in order) read into the tree they leave,
// and the increment record of a set.
class IncrementBase {
 public:
  IncrementPlan::Tree tree;
  std::uint16_t identifier = 0;  // of the last set of the chain
  std::string name;

  // Reads the chain; nullopt after a message on standard error.
  static std::optional<IncrementBase> read(const std::vector<std::string>& lastVolumes,
                                           const std::optional<std::string>& code);

  // The increment record restored as a file at hostPath; nullopt when it is none.
  static std::optional<IncrementRecord> recordAt(const std::string& hostPath);
  // The identifier of the set whose last volume is at hostPath (its first two bytes).
  static std::optional<std::uint16_t> identifierOf(const std::string& hostPath);
};

}  // namespace pavek::cli
