// What an attribute table may make below a destination: never anything outside it, never
// through a link, whatever rows a set brings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/tree_restore.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;
using test::TestDirectory;

AttributeRow fileRow(const std::string& path) {
  AttributeRow row;
  row.kind = AttributeRow::Kind::File;
  row.entry = 0;
  row.mode = 0640;
  row.path = path;
  row.mtimeSeconds = 1000000000;
  row.atimeSeconds = 1000000000;
  return row;
}

AttributeRow linkRow(const std::string& path, const std::string& target) {
  AttributeRow row;
  row.kind = AttributeRow::Kind::Symlink;
  row.path = path;
  row.linkTarget = target;
  return row;
}

// Writes a file where placeFile says, as a restore of its data would.
bool writeAt(TreeRestore& restore, const AttributeRow& row, std::size_t index) {
  std::string cause;
  const auto place = restore.placeFile(row, cause);
  if (!place) return false;
  TestDirectory::removeTree(*place);
  FILE* f = std::fopen(place->c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs("data", f);
  std::fclose(f);
  restore.fileWritten(row, index);
  return true;
}

TEST(TreeRestore, ALinkTheSetMakesIsMadeLastSoNothingGoesThroughIt) {
  TestDirectory dest;
  TestDirectory outside;
  // The rows a hostile set could bring: d -> outside, then d/x.
  const std::vector<AttributeRow> rows = {linkRow("d", outside.path()), fileRow("d/x")};
  TreeRestore restore(dest.path(), true);
  restore.want(0);
  EXPECT_TRUE(writeAt(restore, rows[1], 1));
  restore.finish(rows);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_TRUE(fs::is_regular_file(dest.join("d/x")));
  // d is a directory now, so the link is named as not made.
  ASSERT_EQ(restore.problems().size(), 1u);
  EXPECT_EQ(restore.problems()[0].name, "d");
  EXPECT_FALSE(fs::is_symlink(dest.join("d")));
}

TEST(TreeRestore, ALinkAlreadyInTheDestinationIsNeverWrittenThrough) {
  TestDirectory dest;
  TestDirectory outside;
  fs::create_directory_symlink(outside.path(), dest.join("d"));
  fs::create_symlink(outside.join("victim"), dest.join("f"));
  TreeRestore restore(dest.path(), true);
  std::string cause;
  EXPECT_FALSE(restore.placeFile(fileRow("d/x"), cause));
  EXPECT_FALSE(cause.empty());
  EXPECT_FALSE(restore.placeFile(fileRow("f"), cause));
  // A FIFO or a directory through the link is refused as well.
  AttributeRow fifo;
  fifo.kind = AttributeRow::Kind::Fifo;
  fifo.path = "d/p";
  AttributeRow dir;
  dir.kind = AttributeRow::Kind::Directory;
  dir.path = "d/sub";
  const std::vector<AttributeRow> rows = {fifo, dir};
  restore.want(0);
  restore.want(1);
  restore.finish(rows);
  EXPECT_EQ(restore.problems().size(), 2u);
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST(TreeRestore, PathsThatWouldLeaveTheDestinationAreRefused) {
  TestDirectory parent;
  const std::string dest = parent.makeDirectory("dest");
  for (const std::string path : {"../escaped", "a/../../escaped", "/tmp/escaped", "a//b", ""}) {
    SCOPED_TRACE(path);
    TreeRestore restore(dest, true);
    std::string cause;
    EXPECT_FALSE(restore.placeFile(fileRow(path), cause));
    const std::vector<AttributeRow> rows = {linkRow(path, "x")};
    restore.want(0);
    restore.finish(rows);
    EXPECT_EQ(restore.problems().size(), 1u);
  }
  EXPECT_FALSE(fs::exists(parent.join("escaped")));
  EXPECT_TRUE(fs::is_empty(dest));
}

TEST(TreeRestore, ALinkPointingOutsideIsMadeAsALinkAndNothingIsWrittenThere) {
  TestDirectory dest;
  TestDirectory outside;
  const std::vector<AttributeRow> rows = {linkRow("out", outside.join("target")), fileRow("out")};
  TreeRestore restore(dest.path(), true);
  restore.want(0);
  restore.finish(rows);
  EXPECT_TRUE(fs::is_symlink(dest.join("out")));
  // A later file of the same name replaces nothing through it.
  TreeRestore again(dest.path(), true);
  std::string cause;
  EXPECT_FALSE(again.placeFile(rows[1], cause));
  EXPECT_FALSE(fs::exists(outside.join("target")));
}

TEST(TreeRestore, DirectoriesGetTheirModesAndTimesAfterTheirContents) {
  TestDirectory dest;
  AttributeRow dir;
  dir.kind = AttributeRow::Kind::Directory;
  dir.path = "ro";
  dir.mode = 0555;
  dir.mtimeSeconds = 5680281600;  // 2150
  dir.mtimeNanoseconds = 123456789;
  const std::vector<AttributeRow> rows = {dir, fileRow("ro/inside")};
  TreeRestore restore(dest.path(), true);
  restore.want(0);
  EXPECT_TRUE(writeAt(restore, rows[1], 1));
  restore.finish(rows);
  EXPECT_TRUE(restore.problems().empty());
  struct stat st {};
  ASSERT_EQ(::lstat(dest.join("ro").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  EXPECT_EQ(st.st_mtim.tv_sec, 5680281600);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  ASSERT_EQ(::lstat(dest.join("ro/inside").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ::chmod(dest.join("ro").c_str(), 0755);  // so the scratch folder can go
}

// However a directory comes to be there (made by its own row, on the way to a file or a link,
// inside one made either way, or there before), it gets its times, and nothing fails.
TEST(TreeRestore, EveryDirectoryGetsItsTimesHoweverItWasMade) {
  const auto dirRow = [](const std::string& path, std::int64_t seconds) {
    AttributeRow row;
    row.kind = AttributeRow::Kind::Directory;
    row.path = path;
    row.mode = 0750;
    row.mtimeSeconds = seconds;
    row.mtimeNanoseconds = 5;
    row.atimeSeconds = seconds;
    return row;
  };
  // a holds only directories, a/b only a link, a/c a file, a/c/d nothing; then more
  // directories, each holding only a link, than a restore keeps open.
  std::vector<AttributeRow> rows = {dirRow("a", 1100000000),     dirRow("a/b", 1200000000),
                                    dirRow("a/c", 1300000000),   dirRow("a/c/d", 1400000000),
                                    linkRow("a/b/l", "../gone"), fileRow("a/c/f")};
  for (int i = 0; i < 100; ++i) {
    rows.push_back(dirRow("a/m" + std::to_string(i), 1500000000 + i));
    rows.push_back(dirRow(rows.back().path + "/n", 1600000000 + i));
    rows.push_back(linkRow(rows.back().path + "/l", "x"));
  }
  for (const char* before : {"", "a", "a/c", "a/c/d", "a/m7/n"}) {
    SCOPED_TRACE(std::string("there before: ") + before);
    TestDirectory dest;
    if (*before != 0) fs::create_directories(dest.join(before));
    TreeRestore restore(dest.path(), true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].kind != AttributeRow::Kind::File) restore.want(i);
    }
    EXPECT_TRUE(writeAt(restore, rows[5], 5));
    restore.finish(rows);
    for (const auto& problem : restore.problems()) ADD_FAILURE() << problem.name << problem.cause;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].kind != AttributeRow::Kind::Directory) continue;
      struct stat st {};
      ASSERT_EQ(::lstat(dest.join(rows[i].path).c_str(), &st), 0) << rows[i].path;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << rows[i].path;
      EXPECT_EQ(st.st_mode & 07777, 0750u) << rows[i].path;
      EXPECT_EQ(st.st_mtim.tv_sec, rows[i].mtimeSeconds) << rows[i].path;
      EXPECT_EQ(st.st_mtim.tv_nsec, 5) << rows[i].path;
    }
    EXPECT_EQ(fs::read_symlink(dest.join("a/b/l")).string(), "../gone");
  }
}

}  // namespace
}  // namespace pavek
