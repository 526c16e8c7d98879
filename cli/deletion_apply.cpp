/*
 * Wraps the engine's removal of deleted entries for the terminal: each problem it reports is
 * printed with its names passed through ShownName, and the number of problems is the result, so 0
 * means there was none.
 */
#include "cli/deletion_apply.h"

#include <cstdio>

#include "cli/shown_name.h"
#include "engine/increment_deletions.h"

namespace pavek::cli {

std::size_t applyDeletions(const std::string& root, const std::vector<std::string>& names) {
  const IncrementDeletions done = IncrementDeletions::apply(root, names);
  for (const auto& problem : done.problems) {
    std::fputs(problem.text([](std::string_view name) { return ShownName(name); }).c_str(), stderr);
  }
  return done.problems.size();
}

}  // namespace pavek::cli
