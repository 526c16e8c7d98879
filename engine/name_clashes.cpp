/*
 * Counts repeated names: the first meeting only enters met_, each later one raises count_, and
 * names_ keeps the repeated names in the order they first recurred.
 */
#include "engine/name_clashes.h"

namespace pavek {

bool NameClashes::meet(std::string_view name) {
  if (met_.find(name) == met_.end()) {
    met_.emplace(name);
    return false;
  }
  ++count_;
  // A name met three times adds 2 to count_ but is listed once.
  if (again_.emplace(name).second) names_.emplace_back(name);
  return true;
}

void NameClashes::clear() {
  met_.clear();
  again_.clear();
  names_.clear();
  count_ = 0;
}

std::string NameClashes::listed() const {
  std::string text;
  for (std::size_t i = 0; i < names_.size() && i < kListed; ++i) {
    if (i > 0) text += ", ";
    text += names_[i];
  }
  if (names_.size() > kListed) {
    text += " et " + std::to_string(names_.size() - kListed) + " autre" +
            (names_.size() - kListed > 1 ? "s" : "");
  }
  return text;
}

}  // namespace pavek
