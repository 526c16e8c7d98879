#include "file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "drive_table.h"
#include "file_services.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

class FileHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.writeFile("Docs/PAK.001", "older set");
    DriveTable::setCurrent(DriveTable({Drive{'c', dir.path()}}));
  }
  test::TestDirectory dir;
};

TEST_F(FileHandleTest, WritingCreatesTheExactNameAndReadingMatchesIgnoringCase) {
  {
    FileHandle out = FileHandle::open("c:\\docs\\pak.001", "wb");
    ASSERT_TRUE(out);
    EXPECT_EQ(out.path(), dir.join("Docs/pak.001"));
    EXPECT_EQ(out.write("new", 3), 3u);
  }
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("Docs/PAK.001")).size(), 9u);
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("Docs/pak.001")).size(), 3u);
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
  f.setBuffer(4096);
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  ASSERT_TRUE(f.flush());
  ASSERT_EQ(f.write("buffered", 8), 8u);  // still in the stream's buffer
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
  EXPECT_EQ(fs::path(beside.path()).parent_path(), fs::path(dir.join("Docs")));
  EXPECT_EQ(fs::path(beside.path()).filename().string().rfind(".pavek-", 0), 0u);
  ASSERT_EQ(beside.write("whole", 5), 5u);
  const std::string written = beside.path();
  ASSERT_TRUE(beside.close());
  EXPECT_EQ(test::TestDirectory::readFile(target).size(), 9u);  // untouched until replaced
  ASSERT_TRUE(replaceFile(written, target));
  EXPECT_EQ(test::TestDirectory::readFile(target).size(), 5u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(written));
}

TEST_F(FileHandleTest, MovingHandsTheFileOver) {
  FileHandle a = FileHandle::open(dir.join("moved.txt"), "wb");
  ASSERT_TRUE(a);
  FileHandle b = std::move(a);
  EXPECT_FALSE(a.isOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is empty
  EXPECT_EQ(b.write("x", 1), 1u);
  b = FileHandle();  // closes it
  EXPECT_EQ(test::TestDirectory::readFile(dir.join("moved.txt")).size(), 1u);
}

}  // namespace
}  // namespace pavek
