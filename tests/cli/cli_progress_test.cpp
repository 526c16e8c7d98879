/*
 * Checks what pavek-cli shows while it backs up, restores, tests and lists, with and without
 * --quiet and --verbose. The fixture writes a small source tree, and backupWords() builds the
 * command that turns it into a set of volumes. Tests that read a set back first run that backup,
 * then pass the path from lastVolume() to list, test or restore.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "terminal_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// The progress line belongs to standard error on a terminal: these run the real pavek-cli on
// a pseudo-terminal and in a pipe and compare what each shows.
class CliProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so without script(1) the tests that use
    // only a pipe are skipped too.
    if (!terminalAvailable()) GTEST_SKIP() << "script(1) is not installed";
    // The text comes to 468,890 bytes, more than one 360K disk (368,640 bytes) holds, so an
    // uncompressed backup has to change disks at least once.
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "ligne " + std::to_string(i) + "\n";
    work.writeFile("src/tree/big.txt", text);
    work.writeFile("src/tree/small.txt", "petit\n");
    work.writeFile("src/tree/sub/deep.txt", "tout au fond\n");
    // Two backup folders, because a backup into a folder that already holds the set is refused,
    // and one test makes two backups.
    for (const char* folder : {"out", "pipe-out", "rest"}) work.makeDirectory(folder);
  }

  std::string backupWords(const std::string& flags, const std::string& folder) {
    return "backup --recurse --tree " + flags + " --disk-size 360K --to " +
           quoted(work.join(folder)) + " tree";
  }
  std::string lastVolume(const std::string& folder) {
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join(folder))) {
      // The volume number is padded with zeros, so the greatest path as text is also the highest
      // volume: pak.002 comes after pak.001. An empty folder gives an empty string.
      last = std::max(last, e.path().string());
    }
    return last;
  }

  TestDirectory work;
};

TEST_F(CliProgress, BackupShowsTheLineOnATerminalAndNotInAPipe) {
  const TerminalResult shown = runCliOnTerminal(backupWords("", "out"), work.join("src"));
  ASSERT_EQ(shown.status, 0) << shown.screen;
  // The carriage return brings the cursor back to the start of the row, which is how the line is
  // redrawn in place; finding it proves more than finding the name alone.
  EXPECT_NE(shown.screen.find("\rdisk 1  tree\\big.txt"), std::string::npos) << shown.screen;
  EXPECT_NE(shown.screen.find(" %  "), std::string::npos);
  EXPECT_NE(shown.screen.find("Mo/s  reste "), std::string::npos);
  EXPECT_EQ(shown.out, "");
  // Before the first disk: how many disks it takes at most, never fewer than it took.
  const auto said = shown.screen.find("Backup : au plus ");
  ASSERT_NE(said, std::string::npos) << shown.screen;
  // 17 is the length of "Backup : au plus ", so the number starts right there, and stoi stops at
  // the space after it.
  const int estimated = std::stoi(shown.screen.substr(said + 17));
  EXPECT_NE(shown.screen.find(" disks de 360 Ko", said), std::string::npos) << shown.screen;
  EXPECT_LT(said, shown.screen.find("\rdisk 1"));
  int volumes = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(work.join("out"))) ++volumes;
  // The estimate is an upper bound, so it may exceed the number of volumes made but not fall below
  // it.
  EXPECT_GE(estimated, volumes);
  EXPECT_GE(volumes, 2);

  const CliResult piped = runCli(backupWords("", "pipe-out"), work.join("src"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find("Mo/s"), std::string::npos);
  EXPECT_EQ(piped.err.find("au plus"), std::string::npos);
  EXPECT_EQ(piped.out, "");
}

TEST_F(CliProgress, QuietShowsNothingOnATerminal) {
  const TerminalResult shown = runCliOnTerminal(backupWords("--quiet", "out"), work.join("src"));
  ASSERT_EQ(shown.status, 0) << shown.screen;
  EXPECT_EQ(shown.screen.find("Mo/s"), std::string::npos) << shown.screen;
  EXPECT_EQ(shown.screen.find("disk 1"), std::string::npos);
}

TEST_F(CliProgress, VerboseNamesEachFileInAPipe) {
  const CliResult piped = runCli(backupWords("--verbose", "pipe-out"), work.join("src"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  // An exact comparison: it fixes the order of the names and leaves no room for a progress line or
  // a summary.
  EXPECT_EQ(piped.err, "tree\\big.txt\ntree\\small.txt\ntree\\sub\\deep.txt\n");
  EXPECT_EQ(piped.out, "");

  const CliResult tested = runCli("test --verbose " + quoted(lastVolume("pipe-out")), work.path());
  EXPECT_EQ(tested.status, 0) << tested.err;
  // "tree\big.txt" and its newline take 13 characters, so finding the second name at 13 means that
  // nothing comes before or between the two.
  EXPECT_EQ(tested.err.find("tree\\small.txt\n"), 13u) << tested.err;
}

TEST_F(CliProgress, ListPrintsTheSameTableOnATerminalAndInAPipe) {
  ASSERT_EQ(runCli(backupWords("", "out"), work.join("src")).status, 0);
  const std::string words = "list " + quoted(lastVolume("out"));
  const CliResult piped = runCli(words, work.path());
  const TerminalResult shown = runCliOnTerminal(words, work.path());
  ASSERT_EQ(piped.status, 0);
  ASSERT_EQ(shown.status, 0);
  EXPECT_NE(piped.out.find("tree\\big.txt\t"), std::string::npos) << piped.out;
  // Standard output is compared apart from the screen, so the table must be the same byte for byte
  // wherever standard error goes.
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_EQ(shown.screen.find("Mo/s"), std::string::npos);
}

TEST_F(CliProgress, RestoreAndTestShowTheLineOnATerminal) {
  ASSERT_EQ(runCli(backupWords("--compress", "out"), work.join("src")).status, 0);
  const std::string last = quoted(lastVolume("out"));
  const TerminalResult restored =
      runCliOnTerminal("restore --tree " + last + " " + quoted(work.join("rest")), work.path());
  ASSERT_EQ(restored.status, 0) << restored.screen;
  EXPECT_NE(restored.screen.find("Mo/s  reste "), std::string::npos) << restored.screen;
  EXPECT_EQ(restored.out, "");
  // The large file is compared whole, so the compressed data must survive the way there and back
  // while the line is being drawn.
  EXPECT_EQ(TestDirectory::readFile(work.join("rest/tree/big.txt")),
            TestDirectory::readFile(work.join("src/tree/big.txt")));

  const TerminalResult tested = runCliOnTerminal("test " + last, work.path());
  ASSERT_EQ(tested.status, 0) << tested.screen;
  EXPECT_NE(tested.screen.find("\rdisk "), std::string::npos) << tested.screen;
  // The three entries are the three files that SetUp wrote.
  EXPECT_NE(tested.screen.find("3 entrées vérifiées, 0 en erreur."), std::string::npos);
}

TEST_F(CliProgress, QuietAndVerboseTogetherAreAUsageError) {
  for (const std::string& words :
       {backupWords("--quiet --verbose", "out"), std::string("test --quiet --verbose x.001"),
        std::string("restore --quiet --verbose x.001 .")}) {
    const CliResult result = runCli(words, work.join("src"));
    // Status 2 marks a command that was refused, as against 1 for a job that ran and failed.
    EXPECT_EQ(result.status, 2) << words << "\n" << result.err;
  }
}

}  // namespace
}  // namespace pavek::test
