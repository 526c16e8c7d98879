/*
 * Compares whole components in step, so "/a/bc" is not within "/a/b" although its text begins the
 * same.
 */
#include "platform/path_within.h"

namespace pavek {

bool pathWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace pavek
