/*
 * Collects start places and sorts them only when a query needs it.
 */
#include "engine/form_starts.h"

#include <algorithm>

namespace pavek {

void FormStarts::clear() {
  starts_.clear();
  sorted_ = true;
}

void FormStarts::note(StreamPlace start) {
  if (!starts_.empty() && start < starts_.back()) sorted_ = false;
  starts_.push_back(start);
}

bool FormStarts::within(StreamPlace start, StreamPlace end) const {
  if (!sorted_) {
    std::sort(starts_.begin(), starts_.end());
    sorted_ = true;
  }
  // upper_bound passes over start itself, so a form's own beginning does not count.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), start);
  return after != starts_.end() && *after < end;
}

}  // namespace pavek
