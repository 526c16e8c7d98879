/*
 * Simulates changing disks by moving files between host folders under one temporary base. The disk
 * in the drive has its files in the drive folder, and other used disks have theirs in numbered
 * shelf folders. Inserting swaps the two, and the file helpers go through diskFolder, so they work
 * wherever a disk is.
 */
#include "disk_shelf.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "scratch_root.h"
#include "test_directory.h"

namespace pavek::test {

namespace fs = std::filesystem;

DiskShelf::DiskShelf(char letter, std::uint64_t capacity, std::uint32_t clusterSize)
    : letter_(letter), capacity_(capacity), clusterSize_(clusterSize) {
  ScratchRoot::get();
  const char* tmp = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is taken; unset, empty or relative falls back to /tmp. mkdtemp
  // replaces the XXXXXX in place, so this must be a writable string.
  std::string base =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-shelf-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base_ = base;
  driveRoot_ = base_ + "/drive";
  fs::create_directories(driveRoot_);
  fs::create_directories(base_ + "/shelf");
}

DiskShelf::~DiskShelf() {
  TestDirectory::removeTree(base_);
}

Drive DiskShelf::drive() const {
  return Drive{letter_, driveRoot_, capacity_, clusterSize_};
}

std::string DiskShelf::diskFolder(int disk) const {
  if (disk == current_) return driveRoot_;
  return base_ + "/shelf/" + std::to_string(disk);
}

void DiskShelf::insert(int disk) {
  // Recorded before the early return, so a request for the disk already in the drive is seen too.
  insertions_.push_back(disk);
  if (disk == current_) return;
  // Take the disk out: its files go to its place on the shelf.
  const std::string out = base_ + "/shelf/" + std::to_string(current_);
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(driveRoot_)) {
    // A rename suffices because drive and shelf share one base folder. With disk 1 in the drive,
    // insert(2) moves drive/a to shelf/1/a, then shelf/2/b to drive/b.
    fs::rename(entry.path(), out + "/" + entry.path().filename().string());
  }
  // Put the other one in; a disk never used is fresh and empty.
  const std::string in = base_ + "/shelf/" + std::to_string(disk);
  if (fs::exists(in)) {
    for (const auto& entry : fs::directory_iterator(in)) {
      fs::rename(entry.path(), driveRoot_ + "/" + entry.path().filename().string());
    }
    // Removes the folder only because it has just been emptied; remove fails on a directory that
    // still has entries.
    fs::remove(in);
  }
  current_ = disk;
  if (disk > highest_) highest_ = disk;
}

void DiskShelf::attach(ScriptedUi& ui) {
  // The callback keeps this pointer, so the shelf must outlive any disk request made through ui.
  ui.onDiskRequest([this](int volume, const std::string&) {
    insert(volume == UiServices::kLastDisk ? highest_ : volume);
    return Answer::Ok;
  });
}

std::vector<std::string> DiskShelf::fileNames(int disk) const {
  std::vector<std::string> names;
  const std::string folder = diskFolder(disk);
  std::error_code ec;
  // With the error code, a disk that has no folder yet gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> DiskShelf::readFile(int disk, const std::string& name) const {
  return TestDirectory::readFile(diskFolder(disk) + "/" + name);
}

void DiskShelf::writeFile(int disk, const std::string& name,
                          const std::vector<std::uint8_t>& bytes) {
  const std::string folder = diskFolder(disk);
  fs::create_directories(folder);
  // Writing to a disk that was never inserted also counts as using it, so a later request for the
  // last disk can bring it in.
  if (disk > highest_) highest_ = disk;
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pavek::test
