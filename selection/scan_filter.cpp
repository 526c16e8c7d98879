/*
 * Prepares one directory's relative prefix and cache state up front, so that each name read from
 * it costs a pattern match and no file access.
 */
#include "selection/scan_filter.h"

#include <algorithm>

#include "selection/exclude_rules.h"

namespace pavek {

// Rules that exclude nothing are stored as null, which lets keeps answer at once.
ScanFilter::ScanFilter(const ExcludeRules* rules, std::string_view dos, const std::string& host)
    : rules_(rules != nullptr && !rules->empty() ? rules : nullptr) {
  if (rules_ == nullptr) return;
  if (dos.size() > 3) relative_ = std::string(dos.substr(3));
  std::replace(relative_.begin(), relative_.end(), '\\', '/');
  onlyTag_ = rules_->keepsOnlyTag(host);
}

bool ScanFilter::keeps(std::string_view name, bool directory) const {
  if (rules_ == nullptr) return true;
  if (onlyTag_ && (directory || name != ExcludeRules::kCacheTag)) return false;
  return !rules_->excludes(relative_ + std::string(name), directory);
}

}  // namespace pavek
