#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive_table.h"
#include "scripted_ui.h"

namespace pavek::test {

// A simulated removable drive of small capacity and a shelf of disks. Inserting disk n puts
// the disk in the drive back on the shelf and disk n (a fresh empty one when it was never
// used) into the drive, so spanning is tested with real files and real free space.
class DiskShelf {
 public:
  DiskShelf(char letter, std::uint64_t capacity, std::uint32_t clusterSize = 512);
  ~DiskShelf();
  DiskShelf(const DiskShelf&) = delete;
  DiskShelf& operator=(const DiskShelf&) = delete;

  Drive drive() const;  // the drive to put into the DriveTable
  const std::string& driveRoot() const { return driveRoot_; }
  int current() const { return current_; }  // disk in the drive, 1 at the start
  int highest() const { return highest_; }  // highest disk number used so far

  void insert(int disk);
  // Every disk asked for through insert, in order, the one already in the drive included.
  const std::vector<int>& insertions() const { return insertions_; }
  void clearInsertions() { insertions_.clear(); }
  // Answers the disk requests of ui: disk n is inserted for "disk n"; the last disk (the
  // highest used) for the request of the last disk.
  void attach(ScriptedUi& ui);

  // Host folder holding disk n's files, wherever the disk is now.
  std::string diskFolder(int disk) const;
  std::vector<std::string> fileNames(int disk) const;  // sorted
  std::vector<std::uint8_t> readFile(int disk, const std::string& name) const;
  void writeFile(int disk, const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  std::string base_;
  std::string driveRoot_;
  char letter_;
  std::uint64_t capacity_;
  std::uint32_t clusterSize_;
  int current_ = 1;
  int highest_ = 1;
  std::vector<int> insertions_;
};

}  // namespace pavek::test
