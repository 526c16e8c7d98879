#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/increment_base.h"
#include "engine/increment_record.h"

namespace pavek {

// What an incremental backup writes: of the items a full one would, those that changed since
// the base or are new, and the increment record naming the base and what of it was deleted.
struct IncrementChoice {
  // Whether the backup leaves out a DOS path; directory says it names a folder.
  using Excluded = std::function<bool(const std::string& dosPath, bool directory)>;

  std::vector<std::string> items;  // the items to write, the record not among them
  IncrementRecord record;
  std::size_t unchanged = 0;  // files left out because the base holds them as they are

  // items are the DOS paths a full backup would write (files, and folders ending with "\").
  // scope names the folders the backup covers, as DOS paths ("c:\dir", "c:\" the whole drive):
  // only what lies below them can have been deleted. excluded answers whether the backup's
  // exclusions leave a DOS path out (what is left out was not deleted, unless the folder that
  // held it is gone); it may be empty. checksum: the CRC-32 of the bytes decides as well.
  // The record names a file of the base gone since, and a folder no longer on the disk, under
  // its name and a backslash ("dir\sub\"), with everything it held.
  static IncrementChoice of(const IncrementBase& base, const std::vector<std::string>& scope,
                            const std::vector<std::string>& items, const Excluded& excluded,
                            bool checksum);
  // Whether the base can serve a backup of items: a base without a single folder (a set made
  // without the tree) cannot serve one of items below folders, whose names it could never
  // match (all would be stored again, and its own names taken for deleted ones).
  static bool servesTree(const IncrementBase& base, const std::vector<std::string>& items);

  // Writes the record into folder (made when missing) under its name; false when it cannot.
  bool writeRecord(const std::string& folder) const;
  // The path writeRecord writes in folder.
  static std::string recordPath(const std::string& folder);
};

}  // namespace pavek
