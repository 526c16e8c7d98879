/*
 * Opens the named sets one after another with the same code and folds each into a single base, in
 * the order given.
 */
#include "cli/since_sets.h"

#include <cstdio>

#include "cli/set_opening.h"
#include "platform/ui_text.h"

namespace pavek::cli {

std::optional<IncrementBase> SinceSets::read(const std::vector<std::string>& lastVolumes,
                                             const std::optional<std::string>& code) {
  IncrementBase base;
  for (const auto& lastVolume : lastVolumes) {
    SetOpening set(lastVolume);
    if (set.open(code) != 0) {
      std::fputs(
          fillIn(tx("pavek-cli backup : --since %1 : aucun backup lisible\n"), lastVolume).c_str(),
          stderr);
      // One unreadable set discards the whole chain, including the sets already followed.
      return std::nullopt;
    }
    base.follow(set.set());
  }
  return base;
}

}  // namespace pavek::cli
