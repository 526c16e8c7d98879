#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/attribute_table.h"
#include "platform/unique_fd.h"

namespace pavek {

// Builds the attribute table of a set while its items are written: looks at each item on the
// host without following links, and says whether its data goes into the catalogue or only a
// row of the table stands for it.
class AttributeCollector {
 public:
  AttributeCollector();
  ~AttributeCollector();
  AttributeCollector(const AttributeCollector&) = delete;
  AttributeCollector& operator=(const AttributeCollector&) = delete;

  enum class What {
    StoreData,  // a regular file: its data goes into a catalogue entry, then fileStored()
    RowOnly,    // a directory, link, FIFO, device or further name of a stored file: done
    Refused,    // cannot be stored; cause says why
    Absent,     // not there to look at (gone, or not a path): the plain way decides
  };
  struct Plan {
    What what = What::Refused;
    AttributeRow row;     // for StoreData, completed by fileStored()
    std::string cause;    // for Refused, in French
    bool sparse = false;  // StoreData: fewer blocks than bytes, so maybe holes
  };

  // dosPath is the item ("c:\dir\name", or "c:\dir\name\" for a directory), entryName its
  // entry name in the set's text ("\" between components, "/" for a backslash inside a
  // name). With tree, the directories above the item get rows of their own.
  // known: the item's status as a reader found it that opened it as a regular file, never
  // through a link; the item is then not looked at again.
  Plan plan(std::string_view dosPath, std::string_view entryName, bool tree,
            const struct stat* known = nullptr);
  // The file of the last StoreData plan went into the catalogue as entry `entry` (which
  // row.entry takes).
  void fileStored(AttributeRow& row, std::uint32_t entry);

  // The table's bytes, as AttributeTable::pack() makes them: packed row by row as they come.
  const std::vector<std::uint8_t>& tableBytes();
  // Called with each row, packed as AttributeTable::packRow() does, as it joins the table, in
  // the table's order (the set's work file keeps them, so that a backup that did not end can
  // still carry them).
  void onRow(std::function<void(const std::vector<std::uint8_t>&)> call) {
    onRow_ = std::move(call);
  }
  bool empty() const { return rowCount_ == 0; }

  // Where the file of the last StoreData plan was looked at: a directory held open and its
  // name in it, so that it is opened by that name alone; nullopt when it was looked at by
  // its whole path.
  struct Place {
    int directory;
    const std::string& name;
  };
  std::optional<Place> lastPlace() const;

  // The exact path a row gets for an entry name of the set's text.
  static std::string rowPath(std::string_view entryName);

 private:
  // Rows for the directories of entryName below the drive of dosPath (with itself, entryName's
  // own directory too).
  // itemStatus: the item's own status, when itself.
  void addDirectories(std::string_view dosPath, std::string_view entryName, bool itself,
                      const struct stat* itemStatus = nullptr);
  // The status of the directory at dosPath, without following a link.
  bool directoryStatus(std::string_view dosPath, struct stat& st);
  // The host path of a DOS item, its own name taken as it is; relative to the directory at
  // when that is not AT_FDCWD.
  // Into own_; false when there is none.
  bool hostOf(std::string_view item, int& at);
  void openParent(std::string_view parentDos);
  // Fills the row and what of plan follows from the item's kind (not a directory); a row that
  // is whole without data goes into the table.
  void kindOf(const struct stat& st, int at, const std::string& host, Plan& plan);
  const std::string& userName(std::uint32_t uid);
  const std::string& groupName(std::uint32_t gid);

  void add(const AttributeRow& row);

  // The table's header and every row so far; the header's count is set when asked for.
  std::vector<std::uint8_t> table_;
  std::uint32_t rowCount_ = 0;
  std::vector<std::uint8_t> row_;  // the last row's bytes, its room kept
  std::function<void(const std::vector<std::uint8_t>&)> onRow_;
  std::set<std::string> directories_;  // paths of directory rows
  // Files with more than one name: (device, inode) -> row of the first name stored.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> linked_;
  std::unordered_map<std::uint32_t, std::string> users_;
  std::unordered_map<std::uint32_t, std::string> groups_;
  // Directories held open (O_PATH): the last item's own last, each inside the one before
  // it, so that the next directory of the walk is opened from the nearest by its name alone.
  struct Held {
    std::string dos;
    std::string host;  // empty when there is none
    UniqueFd fd;
    // Opened without following a link at its last name: its status is the one lstat gives.
    bool exact = false;
  };
  std::vector<Held> held_;
  std::string own_;  // the last item's own name on the host
  int ownAt_ = AT_FDCWD;
  // The directories above the last item, in the set's text: rows made for them already.
  std::string lastAbove_ = std::string(1, '\0');
  std::uint64_t lastDevice_ = 0;
  std::uint64_t lastInode_ = 0;
  std::uint64_t lastLinks_ = 1;
};

}  // namespace pavek
