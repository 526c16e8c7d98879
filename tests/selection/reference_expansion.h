#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "selection/selection_item.h"

namespace pavek::test {

// The expansions done the plain way, to hold the model's against: every pass reads the list
// again from its start for the first (selected) directory item, and every new line is put in
// its sorted place one at a time. Same name rules as the model ("." means the entries "." and
// "..", a directory is any entry with the directory bit).
class ReferenceExpansion {
 public:
  enum class Kind { All, Selected, OneLevel };
  std::vector<SelectionItem> items;
  std::uint32_t total = 0;

  void run(Kind kind);

 private:
  void insert(std::string text);
};

}  // namespace pavek::test
