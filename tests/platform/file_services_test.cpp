/*
 * Runs the file services that take DOS paths, along with free space, temporary names and the
 * per-drive current directories, against real files. The fixture fills c: with a plain, a
 * read-only and a hidden-style file, folders, links and a pipe, so that listing, status,
 * attributes, deletion and opening meet every one of these kinds. The remaining tests that need
 * drives install their own table. That table and the CurrentDirectories instance outlive a test,
 * so each user sets the state it needs first.
 */
#include "platform/file_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/current_directories.h"
#include "platform/drive_table.h"
#include "platform/file_status.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.writeFile("root.txt", "12345");
    dir.writeFile("locked.txt", "abc");
    ::chmod(dir.join("locked.txt").c_str(), 0444);
    dir.writeFile(".profile", "p");
    dir.writeFile("Sub/inner.bin", std::string(1000, 'x'));
    dir.makeDirectory("Sub/Empty");
    fs::create_symlink(dir.join("root.txt"), dir.join("tofile"));
    // This link leads to the host's root directory; a deletion that followed it would reach
    // outside the test folder, which the check on /etc guards.
    fs::create_symlink("/", dir.join("todir"));
    fs::create_symlink(dir.join("gone"), dir.join("dangling"));
    ::mkfifo(dir.join("pipe").c_str(), 0644);
    DriveTable::setCurrent(DriveTable({Drive{'c', dir.path()}}));
  }
  // A failed listing is reported here, yet the caller still gets whatever was collected.
  std::vector<DirEntry> list(const std::string& pattern, std::uint8_t mask) {
    std::vector<DirEntry> out;
    EXPECT_TRUE(listDirectory(pattern, mask, out)) << pattern;
    return out;
  }
  // Gives "name:attributes:size " per entry, in the order the service returned them, so the
  // comparisons check order too. Attributes are decimal: 1 is read-only, 4 system, 16 directory;
  // locked.txt becomes "locked.txt:1:3 ".
  static std::string describe(const std::vector<DirEntry>& entries) {
    std::string text;
    for (const auto& e : entries) {
      text += e.name + ":" + std::to_string(e.attributes) + ":" + std::to_string(e.size) + " ";
    }
    return text;
  }
  test::TestDirectory dir;
};

// The mask uses the DOS attribute bits: 0x10 asks for directories, and 0x27 combines read-only,
// hidden, system and archive. Read-only files are listed even when their bit is not in the mask. A
// link to a file counts as a plain file with its target's size. Names sort by byte value, so Sub
// precedes locked.txt.
TEST_F(FileServicesTest, ListingsFollowTheMask) {
  // Ordinary listing: directories and plain files; links to directories, dangling links and
  // pipes are system entries and stay out.
  EXPECT_EQ(describe(list("c:\\*.*", 0x10)),
            ".profile:0:1 Sub:16:0 locked.txt:1:3 root.txt:0:5 tofile:0:5 ");
  // Files of every kind, no directories: what the search for a last volume sees.
  EXPECT_EQ(describe(list("c:\\*.*", 0x27)),
            ".profile:0:1 dangling:4:0 locked.txt:1:3 pipe:4:0 root.txt:0:5 todir:4:0 "
            "tofile:0:5 ");
  // 0x37 is 0x27 with the directory bit added, so Sub joins the list.
  EXPECT_EQ(describe(list("c:\\*.*", 0x37)),
            ".profile:0:1 Sub:16:0 dangling:4:0 locked.txt:1:3 pipe:4:0 root.txt:0:5 todir:4:0 "
            "tofile:0:5 ");
  // A subdirectory lists "." and ".." first, and only when directories are asked for.
  EXPECT_EQ(describe(list("c:\\sub\\*.*", 0x37)), ".:16:0 ..:16:0 Empty:16:0 inner.bin:0:1000 ");
  EXPECT_EQ(describe(list("c:\\sub\\*.*", 0x27)), "inner.bin:0:1000 ");
}

TEST_F(FileServicesTest, ListingLeavesOutNamesWithBackslashAndFailsOnMissing) {
  dir.writeFile("a\\b", "x");
  for (const auto& e : list("c:\\*.*", 0x37)) EXPECT_NE(e.name, "a\\b");
  std::vector<DirEntry> out;
  // A missing folder or drive is a failure, not an empty listing, and adds nothing to the output.
  EXPECT_FALSE(listDirectory("c:\\nothing\\*.*", 0x37, out));
  EXPECT_FALSE(listDirectory("q:\\*.*", 0x37, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(FileServicesTest, StatusRecordsOfFileReadOnlyFileAndDirectory) {
  struct stat st {};
  ASSERT_EQ(::stat(dir.join("root.txt").c_str(), &st), 0);
  auto file = fileStatus("c:\\root.txt");
  ASSERT_TRUE(file);
  // The mode bits are those of the C runtime on DOS and Windows: 0x8000 regular file, 0x4000
  // directory, 0x0100 read, 0x0080 write, 0x0040 execute or search.
  EXPECT_EQ(file->st_mode, 0x8000 | 0x0100 | 0x0080);
  EXPECT_EQ(file->st_size, 5);
  EXPECT_EQ(file->st_mtime32, static_cast<std::int32_t>(st.st_mtime));
  // The access and change times repeat the modification time, whatever the host recorded for them.
  EXPECT_EQ(file->st_atime32, file->st_mtime32);
  EXPECT_EQ(file->st_ctime32, file->st_mtime32);
  // Drives count from 0 here, so c is 2; diskFree counts from 1, where c is 3.
  EXPECT_EQ(file->st_dev, 2);  // c
  EXPECT_EQ(file->st_rdev, 2);
  EXPECT_EQ(file->st_nlink, 1);
  EXPECT_EQ(file->st_ino, 0);
  EXPECT_EQ(file->st_uid, 0);

  EXPECT_EQ(fileStatus("c:\\LOCKED.TXT")->st_mode, 0x8000 | 0x0100);
  EXPECT_EQ(fileStatus("c:\\sub")->st_mode, 0x4000 | 0x0040 | 0x0100 | 0x0080);
  EXPECT_FALSE(fileStatus("c:\\none"));
  EXPECT_FALSE(fileStatus("z:\\none"));
}

TEST_F(FileServicesTest, AttributesChangeWithoutFollowingLinks) {
  EXPECT_EQ(readAttributes("c:\\locked.txt"), std::optional<std::uint8_t>(0x01));
  EXPECT_TRUE(makeWritable("c:\\locked.txt"));
  EXPECT_EQ(readAttributes("c:\\locked.txt"), std::optional<std::uint8_t>(0x00));
  // The target is made read-only first, so that a call which wrongly followed the link below would
  // show up as a cleared attribute.
  EXPECT_TRUE(makeReadOnly("c:\\root.txt"));
  EXPECT_EQ(readAttributes("c:\\root.txt"), std::optional<std::uint8_t>(0x01));
  // The link's target (read-only now) keeps its mode when the link is made writable.
  EXPECT_TRUE(makeWritable("c:\\tofile"));
  EXPECT_EQ(readAttributes("c:\\root.txt"), std::optional<std::uint8_t>(0x01));
  EXPECT_FALSE(makeWritable("c:\\none"));
  EXPECT_FALSE(readAttributes("c:\\none"));
}

TEST_F(FileServicesTest, DeletingRemovesLinksNotTargets) {
  EXPECT_TRUE(deleteFile("c:\\tofile"));
  EXPECT_TRUE(fs::exists(dir.join("root.txt")));
  // A link to a directory is deleted like a file; removeDirectory refuses it.
  EXPECT_FALSE(removeDirectory("c:\\todir"));
  EXPECT_TRUE(deleteFile("c:\\todir"));
  EXPECT_TRUE(fs::exists("/etc"));
  // The link itself counts as existing even though its target does not.
  EXPECT_TRUE(exists("c:\\dangling"));
  EXPECT_TRUE(deleteFile("c:\\dangling"));
  EXPECT_FALSE(deleteFile("c:\\sub"));
  EXPECT_FALSE(removeDirectory("c:\\sub"));  // not empty
  // Sub still holds inner.bin besides Empty, so the refusal above does not depend on this folder.
  EXPECT_TRUE(removeDirectory("c:\\sub\\empty"));
  EXPECT_TRUE(makeDirectory("c:\\sub\\New"));
  EXPECT_TRUE(fs::is_directory(dir.join("Sub/New")));
  // What is made gets its exact name: a name that differs only in case is another directory.
  EXPECT_TRUE(makeDirectory("c:\\sub\\new"));
  EXPECT_TRUE(fs::is_directory(dir.join("Sub/new")));
  EXPECT_FALSE(makeDirectory("c:\\sub\\New"));  // that one exists
}

TEST_F(FileServicesTest, OpeningRefusesDirectoriesAndPipes) {
  EXPECT_EQ(openFile("c:\\sub", "rb"), nullptr);
  // Opening a pipe for reading normally waits for a writer, so without the refusal this call could
  // hang.
  EXPECT_EQ(openFile("c:\\pipe", "rb"), nullptr);
  EXPECT_EQ(openFile("c:\\missing", "rb"), nullptr);
  std::FILE* f = openFile("c:\\SUB\\INNER.BIN", "rb");
  ASSERT_NE(f, nullptr);
  // Moved off the start so that the ftell below proves fileLength puts the position back.
  std::fseek(f, 10, SEEK_SET);
  EXPECT_EQ(fileLength(f), std::optional<std::uint64_t>(1000));
  EXPECT_EQ(std::ftell(f), 10);
  std::fclose(f);
  std::FILE* w = openFile("c:\\sub\\made.dat", "w+b");
  ASSERT_NE(w, nullptr);
  std::fputs("hello", w);
  EXPECT_EQ(fileLength(w), std::optional<std::uint64_t>(5));  // buffered bytes count
  EXPECT_TRUE(syncFile(w, "c:\\sub\\made.dat"));
  std::fclose(w);
  EXPECT_EQ(fileSize("c:\\sub\\made.dat"), std::optional<std::uint64_t>(5));
}

TEST(FileServicesFreeSpace, SimulatedDriveRoundsFilesToClusters) {
  test::TestDirectory disk;
  // The last two values are the capacity in bytes and the cluster size: 362496 is 354 clusters of
  // 1024.
  DriveTable::setCurrent(DriveTable({Drive{'a', disk.path(), 362496, 1024}}));
  auto empty = diskFree(1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes(), 362496u);
  disk.writeFile("one", std::string(1, 'x'));
  disk.writeFile("dir/two", std::string(1025, 'x'));
  disk.writeFile("zero", "");
  // Each file takes whole clusters: 1 byte costs 1024 and 1025 bytes cost 2048, while the empty
  // file and the folder cost nothing, leaving 359424.
  EXPECT_EQ(diskFree(1)->bytes(), 362496u - 1024 - 2048);
  EXPECT_FALSE(diskFree(2));  // b: is not a drive here
  EXPECT_FALSE(diskFree(0));
}

TEST(FileServicesFreeSpace, RealDirectoryAnswersTheFileSystemsSpace) {
  test::TestDirectory disk;
  // With no capacity given, the answer comes from the host file system, whose amount varies; the
  // test can ask no more than that it is above zero.
  DriveTable::setCurrent(DriveTable({Drive{'c', disk.path()}}));
  auto free = diskFree(3);
  ASSERT_TRUE(free);
  EXPECT_GT(free->bytes(), 0u);
  DriveTable::setCurrent(DriveTable({Drive{'c', disk.path() + "/not-there"}}));
  EXPECT_FALSE(diskFree(3));  // a drive that is not ready
}

TEST(FileServicesTemporary, NamesAreFreshPrefixedAndExist) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string name = temporaryName("PAVEK");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(fs::path(name).filename().string().rfind("PAVEK", 0), 0u) << name;
    // The file is created along with its name and stays until the end, so later names are tested
    // against all the earlier ones.
    EXPECT_TRUE(fs::exists(name));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);
  for (const auto& n : names) fs::remove(n);
}

TEST(CurrentDirectoriesTest, KeepsOneDirectoryPerDriveInStoredCase) {
  test::TestDirectory c;
  test::TestDirectory d;
  c.makeDirectory("Games/Old");
  d.makeDirectory("work");
  DriveTable::setCurrent(DriveTable({Drive{'c', c.path()}, Drive{'d', d.path()}}));
  auto& dirs = CurrentDirectories::instance();
  // The instance is shared by the process and may hold directories from earlier use.
  dirs.reset();
  EXPECT_FALSE(dirs.setCurrentDrive('q'));
  ASSERT_TRUE(dirs.setCurrentDrive('C'));
  EXPECT_EQ(dirs.currentDrive(), 'c');
  // An empty string stands for the drive's root; deeper directories have no leading backslash.
  EXPECT_EQ(dirs.currentDirectory('c'), "");
  EXPECT_TRUE(dirs.changeDirectory("games"));
  EXPECT_TRUE(dirs.changeDirectory("OLD"));
  EXPECT_EQ(dirs.currentDirectory('c'), "Games\\Old");
  EXPECT_TRUE(dirs.changeDirectory(".."));
  EXPECT_EQ(dirs.currentDirectory('c'), "Games");
  EXPECT_FALSE(dirs.changeDirectory("nothing"));
  EXPECT_EQ(dirs.currentDirectory('c'), "Games");
  // This changes the directory remembered for d: without making d: current, so the "\" below still
  // acts on c:.
  EXPECT_TRUE(dirs.changeDirectory("d:\\work"));
  EXPECT_EQ(dirs.currentDirectory('d'), "work");
  EXPECT_EQ(dirs.currentDirectory('c'), "Games");
  EXPECT_TRUE(dirs.changeDirectory("\\"));
  EXPECT_EQ(dirs.currentDirectory('c'), "");
  // Going above the root fails here, unlike in DosPath::toHost, where extra ".." steps stop at the
  // root.
  EXPECT_FALSE(dirs.changeDirectory(".."));
  dirs.reset();
}

}  // namespace
}  // namespace pavek
