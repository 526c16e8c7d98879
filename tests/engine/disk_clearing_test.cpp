/*
 * Runs ClearDisk and ClearDirectory against real temporary directories and checks what is left on
 * the file system and what the user was told. The fixture maps drive letter a to one directory,
 * while a second one outside the drive holds files that links point at. Tests fill the drive,
 * clear it, then compare the sorted root names and the prompts recorded by the scripted UI.
 * Permission bits and the immutable flag produce the entries that resist deletion.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/disk_clearing.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

class DiskClearing : public ::testing::Test {
 protected:
  // The drive table is global to the process, so it is set before each test; ClearDisk(ui, 'a')
  // then works on this test's own directory.
  void SetUp() override { DriveTable::setCurrent(DriveTable({Drive{'a', disk.path()}})); }

  std::vector<std::string> rootNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(disk.path())) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator gives entries in no specified order, so comparisons with an expected list
    // need the sort.
    std::sort(names.begin(), names.end());
    return names;
  }

  TestDirectory disk;
  TestDirectory outside;
  ScriptedUi ui;
};

TEST_F(DiskClearing, DeletesReadOnlyAndNestedFilesAndEveryDirectory) {
  for (const char* f : {"ro.txt", ".profile", "sub/ro2.txt", "sub/deeper/x/y.txt", ".git/config"}) {
    ::chmod(disk.writeFile(f, "data").c_str(), 0444);
  }
  disk.makeDirectory("empty");
  ClearDisk(ui, 'a');
  EXPECT_TRUE(rootNames().empty());
  EXPECT_TRUE(ui.prompts().empty());
}

TEST_F(DiskClearing, LinksAreRemovedAndNeverFollowed) {
  const std::string keptFile = outside.writeFile("precious.txt", "keep me");
  outside.writeFile("tree/inside.txt", "keep me too");
  fs::create_directory_symlink(outside.join("tree"), disk.join("linkdir"));
  fs::create_symlink(keptFile, disk.join("linkfile"));
  fs::create_symlink(outside.join("nothing"), disk.join("dangling"));
  disk.makeDirectory("sub");
  fs::create_directory_symlink(outside.path(), disk.join("sub/up"));
  ClearDisk(ui, 'a');
  EXPECT_TRUE(rootNames().empty());
  // "keep me" is 7 bytes, so this also catches a target that was emptied through its link rather
  // than deleted.
  EXPECT_EQ(TestDirectory::readFile(keptFile).size(), 7u);
  EXPECT_TRUE(fs::exists(outside.join("tree/inside.txt")));
  EXPECT_TRUE(ui.prompts().empty());
}

TEST_F(DiskClearing, ADirectoryWithAnotherAttributeIsLeftWhole) {
  // Without owner write permission it reads as directory + read-only: handled as a file, whose
  // deletion fails silently.
  disk.writeFile("locked/inside.txt", "stays");
  disk.writeFile("loose.txt", "goes");
  ::chmod(disk.join("locked").c_str(), 0555);
  ClearDisk(ui, 'a');
  EXPECT_EQ(rootNames(), std::vector<std::string>{"locked"});
  EXPECT_TRUE(fs::exists(disk.join("locked/inside.txt")));
  EXPECT_TRUE(ui.prompts().empty());
  ::chmod(disk.join("locked").c_str(), 0755);
}

TEST_F(DiskClearing, AnEmptyDiskShowsNothing) {
  ClearDisk(ui, 'a');
  EXPECT_TRUE(rootNames().empty());
  EXPECT_TRUE(ui.prompts().empty());
}

// A file whose read-only attribute cannot be changed: immutable for a privileged user; for
// others, one inside a directory that cannot be searched.
bool makeUnchangeable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_IMMUTABLE_FL;
  // The && skips the write when the flags could not be read, so a file system without these flags
  // gives false and the caller skips its test.
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}
// An immutable file cannot be unlinked even by root, so the flag has to be taken off again once
// the checks are done.
void makeChangeable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
}

TEST_F(DiskClearing, AnAttributeThatCannotBeChangedIsReportedAndClearingGoesOn) {
  disk.writeFile("a.txt", "goes");
  disk.writeFile("z.txt", "goes too");
  std::string stuck;
  // Root ignores permission bits, so only the immutable flag can stop it; other users cannot set
  // that flag and get mode 0600 on the directory, which lets names be listed but not reached.
  if (::geteuid() == 0) {
    stuck = disk.writeFile("m.txt", "stays");
    if (!makeUnchangeable(stuck)) GTEST_SKIP() << "no immutable files here";
  } else {
    stuck = disk.writeFile("m/inner.txt", "stays");
    ::chmod(disk.join("m").c_str(), 0600);
  }
  ui.expectMessage("Erreur de formatage");
  ClearDisk(ui, 'a');
  ASSERT_FALSE(ui.prompts().empty());
  EXPECT_EQ(ui.prompts()[0].caption, "ERREUR");
  EXPECT_EQ(ui.prompts()[0].icon, Icon::Warning);
  EXPECT_EQ(ui.prompts()[0].buttons, Buttons::Ok);
  EXPECT_EQ(rootNames(),
            std::vector<std::string>{"m" + std::string(::geteuid() == 0 ? ".txt" : "")});
  if (::geteuid() == 0) {
    makeChangeable(stuck);
  } else {
    ::chmod(disk.join("m").c_str(), 0755);
  }
}

TEST_F(DiskClearing, ClearDirectoryGivesThePathBack) {
  disk.writeFile("dir/one/two.txt", "x");
  disk.writeFile("dir/three.txt", "x");
  std::string path = "a:\\dir";
  ClearDirectory(ui, path);
  EXPECT_EQ(path, "a:\\dir");
  // Only the contents go: the directory that was named stays, empty.
  EXPECT_EQ(rootNames(), std::vector<std::string>{"dir"});
  EXPECT_TRUE(fs::is_empty(disk.join("dir")));
}

}  // namespace
}  // namespace pavek::test
