#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// Names met more than once where only the last of them survives: entries restored without
// their tree into one folder (the later one replaces the earlier, as the format wants), or
// files stored without the tree under one name. Counted so the person is told at the end.
class NameClashes {
 public:
  // A name is met; answers whether it was met before.
  bool meet(std::string_view name);
  // How many names were met again, and which (each once, in the order first met again).
  std::size_t count() const { return count_; }
  const std::vector<std::string>& names() const { return names_; }
  void clear();

  // "N noms : a, b, ... et M autres" for the end of a run: at most kListed names.
  static constexpr std::size_t kListed = 20;
  std::string listed() const;

 private:
  std::set<std::string, std::less<>> met_;
  std::set<std::string, std::less<>> again_;
  std::vector<std::string> names_;
  std::size_t count_ = 0;
};

}  // namespace pavek
