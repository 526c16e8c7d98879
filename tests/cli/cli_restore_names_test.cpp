/*
 * Checks how restore picks entries by name and when it creates its destination. The fixture saves
 * a tree in which two files differ only by case, and each test restores chosen entries from it
 * into a fresh folder. An exact name is preferred, then a match that ignores case if it is the
 * only one. Entries that cannot be settled give status 1 without stopping the others.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// A set of tree\doc\README.TXT, tree\doc\readme.txt and tree\sub\notes.md.
class CliRestoreNames : public ::testing::Test {
 protected:
  // README.TXT and readme.txt have to be two files, so the temporary folder must be on a
  // case-sensitive file system.
  void SetUp() override {
    work.writeFile("src/tree/doc/README.TXT", "upper\n");
    work.writeFile("src/tree/doc/readme.txt", "lower\n");
    work.writeFile("src/tree/sub/notes.md", "notes\n");
    work.makeDirectory("out");
    ASSERT_EQ(runCli("backup --tree --recurse --to " + quoted(work.join("out")) + " tree",
                     work.join("src"))
                  .status,
              0);
  }
  // The entries are appended as they stand, so a caller starts them with a space and does its own
  // quoting.
  CliResult restore(const std::string& dest, const std::string& entries) {
    return runCli("restore --tree " + quoted(work.join("out/pak.001")) + " " +
                      quoted(work.join(dest)) + entries,
                  work.path());
  }
  std::string read(const std::string& relative) const {
    const auto bytes = TestDirectory::readFile(work.join(relative));
    return std::string(bytes.begin(), bytes.end());
  }
  TestDirectory work;
};

TEST_F(CliRestoreNames, DestIsCreatedOnceTheSetIsOpen) {
  CliResult r = restore("new/deeper", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("new/deeper/tree/sub/notes.md"), "notes\n");

  work.writeFile("a-file", "x");
  EXPECT_EQ(restore("a-file", "").status, 2);
  // A file that is no set is refused before DEST is made, so a failed call leaves no empty folder
  // behind.
  work.writeFile("junk/pak.001", "not a set");
  r = runCli("restore " + quoted(work.join("junk/pak.001")) + " " + quoted(work.join("never")),
             work.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(work.join("never")));
}

TEST_F(CliRestoreNames, EntriesMayBeWrittenWithSlashesOrInAnotherCaseWhenThatIsUnambiguous) {
  // Both words mean the same entry, once with slashes and once in upper case with backslashes,
  // which the single quotes keep literal.
  CliResult r = restore("r1", " tree/sub/notes.md 'TREE\\SUB\\NOTES.MD'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("r1/tree/sub/notes.md"), "notes\n");
  // Naming entries limits the restore to them, so the doc folder is not even created.
  EXPECT_FALSE(fs::exists(work.join("r1/tree/doc")));

  r = restore("r2", " tree/doc/readme.txt");  // the exact name wins over its case twin
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("r2/tree/doc/readme.txt"), "lower\n");
  EXPECT_FALSE(fs::exists(work.join("r2/tree/doc/README.TXT")));

  // ReadMe.txt equals neither stored name and matches both when case is ignored, so the message
  // lists the two and restores neither.
  r = restore("r3", " tree/doc/ReadMe.txt tree/sub/notes.md");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tree/doc/ReadMe.txt désigne plusieurs entrées (tree\\doc\\README.TXT, "
                       "tree\\doc\\readme.txt)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read("r3/tree/sub/notes.md"), "notes\n");
  EXPECT_FALSE(fs::exists(work.join("r3/tree/doc")));

  r = restore("r4", " tree/nothing.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tree/nothing.txt n'est pas dans le catalogue."), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace pavek::test
