#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/increment_base.h"

namespace pavek::cli {

// The sets `backup --since` names, in order, opened from their last volumes and folded into
// the base an incremental backup follows.
class SinceSets {
 public:
  // Reads the chain; nullopt after a message on standard error.
  static std::optional<IncrementBase> read(const std::vector<std::string>& lastVolumes,
                                           const std::optional<std::string>& code);
};

}  // namespace pavek::cli
