#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/attribute_table.h"

namespace pavek {

// Puts back what an attribute table says below one destination directory. Every place is
// reached from the destination's own descriptor one component at a time, never through a
// link: not one the set makes (links are made after everything else) nor one already there.
// Owners are given back only when running as root, as tar does.
class TreeRestore {
 public:
  // Something the restore could not make, and why (in French).
  struct Problem {
    std::string name;
    std::string cause;
  };

  // destination is a host directory that exists; with tree, rows keep their directories,
  // without it each lands in destination under its last component.
  TreeRestore(const std::string& destination, bool tree);
  ~TreeRestore();
  TreeRestore(const TreeRestore&) = delete;
  TreeRestore& operator=(const TreeRestore&) = delete;

  bool ok() const { return root_ >= 0; }

  // The host path where the data of a file row is written: its directories are made, none of
  // them a link; nullopt (and the cause) when the path is unsafe or cannot be made.
  std::optional<std::string> placeFile(const AttributeRow& row, std::string& cause);
  // Where a file row's data goes, found as placeFile finds it but without looking at what is
  // there: the caller makes the file so that it takes no name already taken, and goes the way
  // of placeFile when one is.
  struct Slot {
    int directory = -1;  // open, owned by the slot when `owned`
    bool owned = false;
    std::string name;
    std::string hostPath;
    Slot() = default;
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot();
  };
  std::optional<Slot> slotOf(const AttributeRow& row, std::string& cause);
  // The file of a row, open as fd with all its bytes written: its owner, mode and times are
  // set through the descriptor, before the file takes its place.
  void applyToOpen(int fd, const AttributeRow& row);
  // The data of row `index` was written at its place: owner, mode and times follow, unless
  // applyToOpen gave them already (applied).
  void fileWritten(const AttributeRow& row, std::size_t index, bool applied = false);
  // Row `index` (no data of its own) is to be made by finish().
  void want(std::size_t index) { wanted_.insert(index); }
  // Makes the wanted rows: directories, FIFOs, devices and hard links, then the links; then
  // gives every directory made its mode and times, the deepest first, so that its contents
  // no longer change them.
  void finish(const std::vector<AttributeRow>& rows);

  const std::vector<Problem>& problems() const { return problems_; }
  // The place of a row below the destination ("/"-separated), as the options say.
  std::string relativeOf(const AttributeRow& row) const;

 private:
  // The descriptor of the directory that holds relative's last component (made when create),
  // and that component; -1 with the cause when it cannot be had without passing a link.
  // With borrowed, a directory already open may be answered as it is (*borrowed true: the
  // caller must not close it, nor reach another place before it is done with it).
  int openParent(const std::string& relative, bool create, std::string& last, std::string& cause,
                 bool* borrowed = nullptr);
  // known: the entry's status as just seen, so that an owner or mode it has already is not
  // set again (the mode is, when the owner changed: that clears the set-user and set-group
  // bits).
  void apply(int directory, const std::string& name, const AttributeRow& row, bool link,
             const struct stat* known = nullptr);
  void makeOne(const std::vector<AttributeRow>& rows, std::size_t index);
  // The other name of an earlier file, in dir; a problem is told when it cannot be made.
  void makeHardLink(const AttributeRow& row, int dir, const char* name);
  void problem(const AttributeRow& row, std::string cause);
  unsigned userOf(const AttributeRow& row);
  unsigned groupOf(const AttributeRow& row);

  int root_ = -1;
  // Directories reached lately, kept open (a few at most): the entries of one directory come
  // close together.
  static constexpr std::size_t kOpenedDirectories = 64;
  void forgetOpened();
  std::map<std::string, int> opened_;
  std::string destination_;
  bool tree_ = true;
  bool asRoot_ = false;
  std::set<std::size_t> wanted_;
  std::set<std::string> made_;                 // directories this restore made (relative places)
  std::map<std::size_t, std::string> placed_;  // file rows written: row -> relative place
  std::vector<Problem> problems_;
  // Names already looked up: the system's databases are read once per name.
  std::map<std::string, unsigned> users_;
  std::map<std::string, unsigned> groups_;
};

}  // namespace pavek
