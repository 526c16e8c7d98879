/*
 * Translates DOS paths to host paths and back over a real tree with mixed-case names. The fixture
 * builds the tree and installs a drive table in which one drive lies inside the other. Tables of
 * cases then compare toHost, which corrects the case of existing names, toHostCreating, which
 * leaves the last name as written, and lookAt, which tries both spellings in turn. The current
 * drive table is shared by the whole process, so it is set again before each fixture test.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_table.h"
#include "test_directory.h"

namespace pavek {
namespace {

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.makeDirectory("Docs/Sub");
    dir.writeFile("Docs/Sub/Report.TXT", "x");
    dir.writeFile("exact.txt", "x");
    // d: is a folder of c:, so Docs/Sub/Report.TXT has a DOS name on both drives; the longest-root
    // check needs this overlap.
    DriveTable::setCurrent(DriveTable({Drive{'c', dir.path()}, Drive{'d', dir.join("Docs")}}));
  }
  test::TestDirectory dir;
};

TEST_F(DosPathTest, MapsToHostMatchingCaseWhenNoExactName) {
  struct Case {
    const char* dos;
    std::string host;
  };
  // Case is corrected up to the first name that does not exist: "missing" and "new.txt" stay as
  // written below Docs. Of the three ".." steps, the first cancels docs and the others stop at the
  // drive's root.
  const Case cases[] = {
      {"c:\\", dir.path()},
      {"c:", dir.path()},
      {"C:\\exact.txt", dir.join("exact.txt")},
      {"c:\\docs\\sub\\report.txt", dir.join("Docs/Sub/Report.TXT")},
      {"c:\\DOCS\\SUB", dir.join("Docs/Sub")},
      {"c:\\docs\\missing\\new.txt", dir.join("Docs/missing/new.txt")},
      {"c:\\docs\\sub\\NEW.TXT", dir.join("Docs/Sub/NEW.TXT")},
      {"d:\\sub\\report.txt", dir.join("Docs/Sub/Report.TXT")},
      {"c:\\docs\\..\\..\\..\\exact.txt", dir.join("exact.txt")},
      {"/etc/passwd", "/etc/passwd"},
  };
  for (const auto& c : cases) {
    auto host = DosPath::toHost(c.dos);
    ASSERT_TRUE(host) << c.dos;
    EXPECT_EQ(*host, c.host) << c.dos;
  }
}

TEST_F(DosPathTest, WhatIsCreatedKeepsItsExactNameInsideMatchedFolders) {
  struct Case {
    const char* dos;
    std::string host;
  };
  // The last name is not matched even when a file differs from it only in case: report.txt stays
  // apart from the existing Report.TXT.
  const Case cases[] = {
      {"c:\\docs\\sub\\report.txt", dir.join("Docs/Sub/report.txt")},
      {"c:\\docs\\sub\\Report.TXT", dir.join("Docs/Sub/Report.TXT")},
      {"c:\\DOCS\\sub", dir.join("Docs/sub")},
      {"c:\\docs\\new\\x.txt", dir.join("Docs/new/x.txt")},
      {"c:\\EXACT.TXT", dir.join("EXACT.TXT")},
  };
  for (const auto& c : cases) {
    auto host = DosPath::toHostCreating(c.dos);
    ASSERT_TRUE(host) << c.dos;
    EXPECT_EQ(*host, c.host) << c.dos;
  }
}

// lookAt tries the path as written first and matches names whatever their case only when it
// is not there: each look sees the path toHost answers, and a failure that is not "not there"
// is never looked past.
TEST_F(DosPathTest, LooksAtThePathAsWrittenThenAtTheMatchedOne) {
  std::filesystem::create_symlink("nowhere", dir.join("dangling"));
  struct Case {
    const char* dos;
    std::vector<std::string> looked;  // the paths handed to the look, in order
    bool found;
  };
  const Case cases[] = {
      {"c:\\exact.txt", {dir.join("exact.txt")}, true},
      {"c:\\docs\\sub\\report.txt",
       {dir.join("docs/sub/report.txt"), dir.join("Docs/Sub/Report.TXT")},
       true},
      {"d:\\SUB\\Report.TXT",
       {dir.join("Docs/SUB/Report.TXT"), dir.join("Docs/Sub/Report.TXT")},
       true},
      // Not there in any case: toHost answers the same path, which is not looked at twice.
      {"c:\\docs\\sub\\none.txt",
       {dir.join("docs/sub/none.txt"), dir.join("Docs/Sub/none.txt")},
       false},
      {"c:\\dangling", {dir.join("dangling")}, false},
      {"c:\\exact.txt\\below", {dir.join("exact.txt/below")}, false},
      {"/etc/passwd", {"/etc/passwd"}, true},
      {"q:\\exact.txt", {}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> looked;
    const bool found = DosPath::lookAt(c.dos, [&](const std::string& path) {
      looked.push_back(path);
      // stat follows links, so the dangling link fails here although its own name exists.
      struct stat st {};
      return ::stat(path.c_str(), &st) == 0;
    });
    EXPECT_EQ(found, c.found) << c.dos;
    EXPECT_EQ(looked, c.looked) << c.dos;
  }
}

TEST_F(DosPathTest, RefusesWhatNoDriveCarries) {
  for (const char* dos : {"x:\\file", "relative\\name", "", "cc:\\x"}) {
    EXPECT_FALSE(DosPath::toHost(dos)) << dos;
  }
}

TEST_F(DosPathTest, MapsBackWithStoredCaseAndLongestRoot) {
  // Both roots contain this file; d: wins because its root is longer, otherwise the answer would
  // be c:\Docs\Sub\Report.TXT.
  EXPECT_EQ(DosPath::fromHost(dir.join("Docs/Sub/Report.TXT")), "d:\\Sub\\Report.TXT");
  EXPECT_EQ(DosPath::fromHost(dir.join("exact.txt")), "c:\\exact.txt");
  EXPECT_EQ(DosPath::fromHost(dir.path()), "c:\\");
  EXPECT_EQ(DosPath::fromHost(dir.path() + "/"), "c:\\");
  // A root matches at a name boundary: this sibling folder merely begins with the same characters.
  EXPECT_FALSE(DosPath::fromHost(dir.path() + "x/file"));
  EXPECT_FALSE(DosPath::fromHost("/nowhere/at/all"));
}

TEST_F(DosPathTest, ABackslashInsideAHostNameIsASlashInTheDosPath) {
  EXPECT_EQ(DosPath::fromHost(dir.join("back\\slash")), "c:\\back/slash");
  EXPECT_EQ(DosPath::fromHost(dir.join("a\\b/c")), "c:\\a/b\\c");
  EXPECT_EQ(DosPath::toHost("c:\\back/slash"), dir.join("back\\slash"));
  EXPECT_EQ(DosPath::toHostCreating("c:\\a/b\\c"), dir.join("a\\b/c"));
  // The length of 6 keeps the zero byte and the b inside the string; without it the text would end
  // at c:\a, a valid path.
  EXPECT_FALSE(DosPath::toHost(std::string("c:\\a\0b", 6)));
}

TEST(DosPathText, NamesLettersAndCase) {
  EXPECT_EQ(DosPath::fileName("c:\\dir\\sub\\name.ext"), "name.ext");
  EXPECT_EQ(DosPath::fileName("name.ext"), "name.ext");
  EXPECT_EQ(DosPath::driveLetter("B:\\x"), 'b');
  EXPECT_EQ(DosPath::driveLetter("\\x"), 0);
  // Lowering touches ASCII letters and leaves the accented capital as it is.
  EXPECT_EQ(DosPath::toLower("C:\\DOS\\École.TXT"), "c:\\dos\\École.txt");
}

}  // namespace
}  // namespace pavek
