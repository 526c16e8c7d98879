/*
 * Exercises FileHandle, which owns a buffered open file and its path, and the ways to replace a
 * file without showing a half-written one. New content goes into a named or unnamed file in the
 * target's folder; placeAt, or close followed by replaceFile, then puts it in the target's place,
 * while discard drops it. The tests compare directory listings and file sizes before and after to
 * show that nothing is left behind.
 */
#include "platform/file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_table.h"
#include "platform/file_services.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

class FileHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is 9 bytes long, so a size of 9 in the tests below means the old file is untouched.
    dir.writeFile("Docs/PAK.001", "older set");
    DriveTable::setCurrent(DriveTable({Drive{'c', dir.path()}}));
  }
  test::TestDirectory dir;
};

TEST_F(FileHandleTest, WritingCreatesTheExactNameAndReadingMatchesIgnoringCase) {
  {
    // The inner scope closes the handle, which brings the three bytes to disk before the files are
    // read back.
    FileHandle out = FileHandle::open("c:\\docs\\pak.001", "wb");
    ASSERT_TRUE(out);
    EXPECT_EQ(out.path(), dir.join("Docs/pak.001"));
    EXPECT_EQ(out.write("new", 3), 3u);
  }
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("Docs/PAK.001")).size(), 9u);
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("Docs/pak.001")).size(), 3u);
  // Both PAK.001 and pak.001 now exist and neither is spelled like this; the length of 9 shows
  // that PAK.001 is the one opened.
  FileHandle in = FileHandle::open("c:\\DOCS\\Pak.001", "rb");
  ASSERT_TRUE(in);
  EXPECT_EQ(in.length(), 9u);
  // The same for every file service that creates.
  EXPECT_TRUE(makeDirectory("c:\\docs\\Sub"));
  EXPECT_TRUE(makeDirectory("c:\\docs\\sub"));
  EXPECT_TRUE(fs::is_directory(dir.join("Docs/Sub")) && fs::is_directory(dir.join("Docs/sub")));
}

TEST_F(FileHandleTest, TruncateDropsWhatTheStreamStillHolds) {
  FileHandle f = FileHandle::open(dir.join("cut.bin"), "w+b");
  ASSERT_TRUE(f);
  // The buffer is set before the first write, as stdio requires, and is larger than all 18 bytes
  // written, so the last eight stay in memory after the flush.
  f.setBuffer(4096);
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  ASSERT_TRUE(f.flush());
  ASSERT_EQ(f.write("buffered", 8), 8u);  // still in the stream's buffer
  // The pending bytes must be dropped as well as the tail of the file; if close wrote them later,
  // the file would hold more than "0123".
  EXPECT_TRUE(f.truncate(4));
  EXPECT_EQ(f.position(), 4u);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("cut.bin")),
            (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
}

TEST_F(FileHandleTest, AFileMadeBesideReplacesItsNeighbourInOneStep) {
  const std::string target = dir.join("Docs/PAK.001");
  ::chmod(target.c_str(), 0640);
  FileHandle beside = FileHandle::createBeside(target, 0640, true);
  ASSERT_TRUE(beside);
  // A rename is a single step only within one file system, hence the same folder.
  EXPECT_EQ(fs::path(beside.path()).parent_path(), fs::path(dir.join("Docs")));
  // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
  // test.
  EXPECT_EQ(fs::path(beside.path()).filename().string().rfind(".pavek-", 0), 0u);
  ASSERT_EQ(beside.write("whole", 5), 5u);
  const std::string written = beside.path();
  // Closing comes before the replacement so that buffered bytes are in the file when it takes the
  // target's name.
  ASSERT_TRUE(beside.close());
  EXPECT_EQ(test::TestDirectory::readFile(target).size(), 9u);  // untouched until replaced
  ASSERT_TRUE(replaceFile(written, target));
  EXPECT_EQ(test::TestDirectory::readFile(target).size(), 5u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(written));
}

// The names in a directory, hidden ones included.
std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename());
  // Directory iteration has no defined order; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileHandleTest, AnUnnamedFileBesideTakesItsPlaceOnlyWhenPlaced) {
  struct Case {
    const char* name;
    bool existing;
  };
  for (const Case& c : {Case{"a new file", false}, Case{"replacing a file", true}}) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.join(c.existing ? "Docs/PAK.001" : "Docs/new.txt");
    // Taken anew in each round, because new.txt from the first case is still there in the second.
    const std::vector<std::string> before = namesIn(dir.join("Docs"));
    FileHandle beside = FileHandle::createUnnamedBeside(target, 0640, true);
    ASSERT_TRUE(beside);
    ASSERT_EQ(beside.write("whole", 5), 5u);
    ASSERT_TRUE(beside.flush());
    EXPECT_EQ(beside.length(), 5u);
    EXPECT_EQ(namesIn(dir.join("Docs")), before);  // nothing to be seen while it is written
    ASSERT_TRUE(beside.placeAt(target));
    // A successful placement uses up the handle, so it tests as closed.
    EXPECT_FALSE(beside);
    EXPECT_EQ(test::TestDirectory::readFile(target),
              (std::vector<std::uint8_t>{'w', 'h', 'o', 'l', 'e'}));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // One link means that no temporary second name remains after placing.
    EXPECT_EQ(st.st_nlink, 1u);
    std::vector<std::string> after = before;
    if (!c.existing) after.push_back("new.txt");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(namesIn(dir.join("Docs")), after);
  }
}

TEST_F(FileHandleTest, AFileBesideThatIsDiscardedLeavesNothing) {
  const std::string target = dir.join("Docs/PAK.001");
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    FileHandle beside = unnamed ? FileHandle::createUnnamedBeside(target, 0600, false)
                                : FileHandle::createBeside(target, 0600, false);
    ASSERT_TRUE(beside);
    ASSERT_EQ(beside.write("partial", 7), 7u);
    // A read-only mode must not stop the discard: deleting a name needs write access to the
    // folder, not to the file.
    ASSERT_TRUE(beside.setPermissions(0400));
    beside.discard();
    EXPECT_FALSE(beside);
    EXPECT_EQ(namesIn(dir.join("Docs")), std::vector<std::string>{"PAK.001"});
    EXPECT_EQ(test::TestDirectory::readFile(target).size(), 9u);
  }
}

TEST_F(FileHandleTest, ANamedFileBesideIsPlacedByRenaming) {
  const std::string target = dir.join("Docs/PAK.001");
  FileHandle beside = FileHandle::createBeside(target, 0644, true);
  ASSERT_TRUE(beside);
  ASSERT_EQ(beside.write("new", 3), 3u);
  // The test neither flushes nor closes first, so placeAt itself has to bring the three buffered
  // bytes to disk.
  ASSERT_TRUE(beside.placeAt(target));
  EXPECT_EQ(namesIn(dir.join("Docs")), std::vector<std::string>{"PAK.001"});
  EXPECT_EQ(test::TestDirectory::readFile(target).size(), 3u);
  // Nowhere to go: the file beside is gone and nothing else changes.
  FileHandle again = FileHandle::createBeside(target, 0644, true);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again.placeAt(dir.join("Missing/PAK.001")));
  EXPECT_EQ(namesIn(dir.join("Docs")), std::vector<std::string>{"PAK.001"});
}

TEST_F(FileHandleTest, MovingHandsTheFileOver) {
  FileHandle a = FileHandle::open(dir.join("moved.txt"), "wb");
  ASSERT_TRUE(a);
  FileHandle b = std::move(a);
  EXPECT_FALSE(a.isOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is empty
  EXPECT_EQ(b.write("x", 1), 1u);
  // Assigning an empty handle closes the file b held, which is why the buffered byte can be read
  // back next.
  b = FileHandle();  // closes it
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("moved.txt")).size(), 1u);
}

}  // namespace
}  // namespace pavek
