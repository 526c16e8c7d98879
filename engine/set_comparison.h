#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/opened_set.h"
#include "engine/set_format.h"

namespace pavek {

// A set's catalogue against a tree on disk, as `tar -d` compares an archive: what differs in
// size, in content (by the entry's CRC-32, when the set has one) or in modification time, what
// the set holds that is missing on disk, and what lies on disk below the set's folders that the
// set does not hold. Only the disk is read; the set's volumes are not.
class SetComparison {
 public:
  enum class Kind {
    Size,     // the sizes differ
    Content,  // same size, other bytes (CRC-32)
    Time,     // same size and bytes (or no checksum), another modification time
    Type,     // the entry is a file and the disk holds something else there
    MissingOnDisk,
    NotInSet,
  };
  struct Difference {
    Kind kind;
    std::string name;  // the entry name ("dir\file"), or for NotInSet the path below the root
    std::string detail;
  };

  // root is the host folder the entries are compared under; tree says the names keep their
  // folders (without it only the file name is looked for, as a restore without the tree
  // writes it). compareTimes: whether modification times count (sets of this program's own
  // origin carry them).
  // set, when given, is the set the entries are of: its attribute record tells links (compared
  // by their targets) and other entries without data (passed over).
  // An incremental set's increment record is no file of the tree and is passed over; such a
  // set holds only what changed, so files it does not hold are not told (notInSet false).
  static std::vector<Difference> compare(const std::vector<CatalogueEntry>& entries,
                                         const std::string& root, bool tree, bool compareTimes,
                                         bool notInSet = true, const OpenedSet* set = nullptr);

  // One line for the person: "modifié : dir\file (taille : 12 octets au lieu de 10)".
  static std::string line(const Difference& difference);
};

}  // namespace pavek
