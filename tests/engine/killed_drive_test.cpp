/*
 * Runs clearKilledDrives on real temporary folders and judges it by what is left on the file
 * system. A hand-made UnfinishedSet stands for what a killed backup recorded; its volume paths
 * name the folders to look at. One test varies a folder's files and whether it is locked, the
 * other where the folder lies and what it is called.
 */
#include "engine/killed_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A backup with simulated disks killed between two disks: volumes 1 and 2 recorded, both
// created in its drive folder and moved out of it since (recover took volume 2 out).
TEST(KilledDrive, WhatTheKilledRunLeftInItsDriveGoesOnceItsSetIsRecovered) {
  // A volume starts with its set's identifier, low byte first: 0x23, 0x81 reads as 0x8123, the
  // setIdentifier below, while 0x55, 0x44 reads as 0x4455.
  const Bytes ours = {0x23, 0x81, 1, 2, 3};
  const Bytes others = {0x55, 0x44, 1, 2, 3};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;  // in the drive folder
    bool heldByARun = false;
    std::vector<std::string> kept;  // empty: the folder goes
  };
  const Case cases[] = {
      {"emptied by recover", {}, false, {}},
      {"volume 3 just made, not yet recorded", {{"pak.003", ours}}, false, {}},
      {"the same in capitals", {{"PAK.003", ours}}, false, {}},
      {"volume 3 made, its identifier not yet written", {{"pak.003", {}}}, false, {}},
      {"volume 3 of another set", {{"pak.003", others}}, false, {"pak.003"}},
      {"a recorded volume", {{"pak.002", ours}}, false, {"pak.002"}},
      {"a file of no set", {{"notes.txt", ours}}, false, {"notes.txt"}},
      {"a drive a backup still holds", {{"pak.003", ours}}, true, {"pak.003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDirectory dir;
    const std::string drive = dir.makeDirectory(".pavek-disk-k1lled");
    for (const auto& [name, bytes] : c.files) dir.writeFile(".pavek-disk-k1lled/" + name, bytes);
    UnfinishedSet set;
    set.archiveName = "pak";
    set.setIdentifier = 0x8123;
    // pak.002 and pak.003 hold the same bytes in their cases; being recorded here is what keeps
    // pak.002.
    set.volumes = {{1, drive + "/pak.001"}, {2, drive + "/pak.002"}};
    // Opened in all cases, but the lock alone marks a running backup. flock belongs to this open,
    // so it conflicts with a lock tried through another open, even within one process.
    const int held = ::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    if (c.heldByARun) {
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    clearKilledDrives(set, dir.path());
    ::close(held);
    EXPECT_EQ(fs::exists(drive), !c.kept.empty());
    for (const std::string& name : c.kept) EXPECT_TRUE(fs::exists(drive + "/" + name)) << name;
  }
}

// Only drive folders of the set's own folder are looked at.
TEST(KilledDrive, FoldersElsewhereAreNeverTouched) {
  // Each folder misses one condition: the first has a drive folder's name but lies a level too
  // deep, the second lies in the set's folder under an ordinary name.
  TestDirectory dir;
  const std::string elsewhere = dir.makeDirectory("other/.pavek-disk-k1lled");
  const std::string plain = dir.makeDirectory("plain");
  UnfinishedSet set;
  set.archiveName = "pak";
  set.volumes = {{1, elsewhere + "/pak.001"}, {2, plain + "/pak.002"}};
  clearKilledDrives(set, dir.path());
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::exists(plain));
}

}  // namespace
}  // namespace pavek::test
