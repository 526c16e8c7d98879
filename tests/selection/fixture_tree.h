#pragma once

#include <string>
#include <vector>

#include "selection/selection_list.h"
#include "test_directory.h"

namespace pavek::test {

// A scratch directory mapped as drive c:, holding the tree the selection tests expand:
//   AUTOEXEC.BAT (10)  TMP/ (empty)
//   DOS/ Edit.COM (100)  .cfg (3)  locked.txt (8, no read permission)  tolink -> AUTOEXEC.BAT
//        dirlink -> Util  dangling -> nowhere  fifo (a pipe)
//        Util/ a.txt (5)  Deep/ b.bin (7)  Empty/
//        Vide/ (empty)  OnlyDot/ .keep (1)  ReadOnly/ r.txt (4), mode 0555
//        v1./ f.txt (2)  .config/ c.txt (6)
class FixtureTree {
 public:
  FixtureTree();
  ~FixtureTree();
  const TestDirectory& dir() const { return dir_; }

 private:
  TestDirectory dir_;
};

// Whether this process can be kept from reading a file by its permissions (not so for root).
bool permissionsBind();

std::vector<std::string> textsOf(const SelectionList& list);
std::vector<bool> flagsOf(const SelectionList& list);

}  // namespace pavek::test
