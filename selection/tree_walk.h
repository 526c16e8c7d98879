#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "selection/selection_item.h"
#include "selection/unreadable_entry.h"

namespace pavek {
class ExcludeRules;
}

namespace pavek {

// The walk behind ExpandAll: every readable file of whole directory trees, as file items with
// the names as the disk stores them, with the sum of their lengths. Large trees are read by a few
// threads at once (opening each file is most of the cost); the caller gets the items in no
// particular order and sorts them, so the outcome does not depend on how the work was shared.
class TreeWalk {
 public:
  struct Directory {
    std::string dos;   // item text of the directory, ending in a backslash
    std::string host;  // the same directory on the host
  };
  struct Result {
    std::vector<SelectionItem> files;
    std::uint32_t total = 0;  // wraps
    // Files that did not open and directories that could not be listed, in no order.
    std::vector<UnreadableEntry> unreadable;
  };

  // rules, when given, leave out what they exclude before it is read. With everyKind, also
  // links, pipes, sockets and devices (so the backup stores or names them) and, as
  // empty-directory items, directories that hold nothing.
  static Result readableFiles(std::vector<Directory> roots, const ExcludeRules* rules = nullptr,
                              bool everyKind = false);
};

}  // namespace pavek
