/*
 * Backs up a small tree, changes the files on disk and checks what compare prints and returns: 0
 * when nothing differs, 1 when something does, 2 when the folder to compare with does not exist.
 * The fixture builds the set out/pak.001 from tree and top.txt, and each test compares it with the
 * source folder or with a restored copy.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// Sets access and modification time alike, in whole seconds. A failed assertion leaves only this
// helper, so the caller goes on.
void setTime(const std::string& path, std::time_t when) {
  const utimbuf times{when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class CliCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    // All six files start with the same 11 bytes and the same date, so a later difference comes
    // only from what the test changes.
    for (const char* f :
         {"same.txt", "grown.txt", "bytes.txt", "touched.txt", "gone.txt", "now-dir.txt"}) {
      work.writeFile(std::string("src/tree/") + f, "0123456789\n");
      setTime(work.join(std::string("src/tree/") + f), 1000000000);
    }
    work.writeFile("src/top.txt", "top\n");
    work.writeFile("src/other/untouched", "not in the set, outside its folders\n");
    work.makeDirectory("out");
    ASSERT_EQ(runCli("backup --tree --recurse --to " + quoted(work.join("out")) + " tree top.txt",
                     work.join("src"))
                  .status,
              0);
  }
  TestDirectory work;
};

TEST_F(CliCompare, OneLinePerDifferenceOfEachKind) {
  // With no folder named, the set is compared with the current directory, here src.
  CliResult r = runCli("compare " + quoted(work.join("out/pak.001")), work.join("src"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  work.writeFile("src/tree/grown.txt", "0123456789 and more\n");
  work.writeFile("src/tree/bytes.txt", "0123456780\n");  // same size, other bytes
  // Writing the file moved its date, so it is put back to leave size or content as the only
  // difference.
  setTime(work.join("src/tree/grown.txt"), 1000000000);
  setTime(work.join("src/tree/bytes.txt"), 1000000000);
  setTime(work.join("src/tree/touched.txt"), 1100000000);
  fs::remove(work.join("src/tree/gone.txt"));
  fs::remove(work.join("src/tree/now-dir.txt"));
  // A directory takes the name of a saved file, which must be reported as a change of kind and not
  // as a missing file.
  work.makeDirectory("src/tree/now-dir.txt");
  work.writeFile("src/tree/sub/new.txt", "new\n");
  r = runCli("compare " + quoted(work.join("out/pak.001")) + " " + quoted(work.join("src")),
             work.path());
  EXPECT_EQ(r.status, 1) << r.err;
  // Files of the set come first, in name order, then those found only on disk. The unchanged
  // same.txt and top.txt give no line, nor does src/other.
  EXPECT_EQ(r.out,
            "modifié : tree\\bytes.txt (contenu)\n"
            "absent du disque : tree\\gone.txt\n"
            "modifié : tree\\grown.txt (taille : 20 octets au lieu de 11)\n"
            "modifié : tree\\now-dir.txt (un répertoire sur le disque)\n"
            "modifié : tree\\touched.txt (date de modification)\n"
            "absent du backup : tree\\sub\\new.txt\n")
      << r.err;
}

TEST_F(CliCompare, ARestoreWithItsTimesComparesEqual) {
  // The test above shows that a date alone counts as a difference, so the copy is restored with
  // --times.
  ASSERT_EQ(runCli("restore --tree --times " + quoted(work.join("out/pak.001")) + " " +
                       quoted(work.join("back")),
                   work.path())
                .status,
            0);
  const CliResult r = runCli(
      "compare " + quoted(work.join("out/pak.001")) + " " + quoted(work.join("back")), work.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(
      runCli("compare " + quoted(work.join("out/pak.001")) + " no-such-dir", work.path()).status,
      2);
}

}  // namespace
}  // namespace pavek::test
