/*
 * Runs the command line program on real temporary folders and checks that it turns down requests
 * that would lose data or could not work. The fixture first makes a small source tree and one
 * finished backup, whose bytes are kept in memory as the reference for "nothing was touched".
 * Tests then go through runCli and judge three things together: the exit status, the French
 * message on the error stream, and what is left on disk. Several tests run command after command
 * in the same folders, so each refusal has to leave them as they were for the next one to mean
 * anything.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// q holds the sources (q/sub/f among them), out an older set named pak.
class CliRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    work.writeFile("q/sub/f", "the only copy\n");
    work.writeFile("q/notes.txt", "notes\n");
    work.makeDirectory("out");
    ::symlink(work.join("q/sub").c_str(), work.join("q/sub-link").c_str());
    // A failed assertion here also keeps the test body from running, since every later comparison
    // relies on this set. No --name is given, so the set gets the default name pak and its first
    // volume is pak.001.
    ASSERT_EQ(
        runCli("backup --to " + quoted(work.join("out")) + " notes.txt", work.join("q")).status, 0);
    olderSet = TestDirectory::readFile(work.join("out/pak.001"));
  }
  // The older volume is compared byte for byte, so a volume rewritten under the same name is
  // caught as well as a deleted one.
  void expectSourcesAndOlderSetKept() const {
    EXPECT_TRUE(fs::exists(work.join("q/sub/f")));
    EXPECT_TRUE(fs::exists(work.join("q/notes.txt")));
    EXPECT_EQ(TestDirectory::readFile(work.join("out/pak.001")), olderSet);
  }
  TestDirectory work;
  std::vector<std::uint8_t> olderSet;
};

TEST_F(CliRefusal, QuickClearNeverEmptiesASourceOrAFolderAroundOne) {
  struct Case {
    std::string words;
    std::string cwd;
    std::string says;
  };
  // The target is tried on each side of the source: inside it (sub under "."), around it (q around
  // q/sub/f, "." around notes.txt), and equal to it. The two sub-link cases need the link resolved
  // first: compared as text, q/sub and q/sub-link look like different folders.
  const Case cases[] = {
      {"backup --quick-clear --tree --recurse --to sub .", "q", "qui est dans la source"},
      {"backup --quick-clear --to sub-link .", "q", "qui est dans la source"},
      {"backup --quick-clear --to q q/sub/f", "", "qui contient la source"},
      {"backup --quick-clear --to q/sub q/sub-link", "", "qui est la source"},
      {"backup --quick-clear --to . notes.txt", "q", "qui contient la source"},
  };
  for (const Case& c : cases) {
    // An empty cwd stands for the work folder itself, which lets the sources be named from outside
    // q.
    const CliResult r = runCli(c.words, c.cwd.empty() ? work.path() : work.join(c.cwd));
    EXPECT_EQ(r.status, 2) << c.words << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.words << "\n" << r.err;
    expectSourcesAndOlderSetKept();
  }
  // A refusal comes before any writing, so no first volume may have appeared in the folder that
  // was named as target.
  EXPECT_FALSE(fs::exists(work.join("q/sub/pak.001")));
  // A folder beside the sources may be emptied.
  work.writeFile("disk/stale.txt", "stale");
  // Seen from q, ../disk is a sibling of the sources. The stale file has to vanish, which shows
  // that the clearing really ran and that the refusals above are not a blanket one.
  const CliResult r =
      runCli("backup --quick-clear --recurse --to ../disk sub notes.txt", work.join("q"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(work.join("disk/stale.txt")));
  expectSourcesAndOlderSetKept();
}

TEST_F(CliRefusal, AFolderHoldingASetOfTheSameNameIsRefused) {
  const std::string out = quoted(work.join("out"));
  CliResult r = runCli("backup --recurse --to " + out + " sub", work.join("q"));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(work.join("out") + " contient déjà un backup nommé pak (pak.001)"),
            std::string::npos)
      << r.err;
  expectSourcesAndOlderSetKept();

  // Renaming the volume to upper case shows that the clash is found whatever the case of the name.
  // The message quotes the file as it is on disk, PAK.001.
  fs::rename(work.join("out/pak.001"), work.join("out/PAK.001"));
  r = runCli("backup --recurse --disk-size 360K --to " + out + " sub", work.join("q"));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("(PAK.001)"), std::string::npos) << r.err;
  // The lower case name has to come back, because expectSourcesAndOlderSetKept reads out/pak.001.
  fs::rename(work.join("out/PAK.001"), work.join("out/pak.001"));

  // Only a set of the same name stands in the way: other.001 can live beside pak.001.
  r = runCli("backup --recurse --name other --to " + out + " sub", work.join("q"));
  EXPECT_EQ(r.status, 0) << r.err;
  expectSourcesAndOlderSetKept();
  EXPECT_TRUE(fs::exists(work.join("out/other.001")));
  // With --quick-clear the folder is emptied, older sets and all.
  r = runCli("backup --quick-clear --recurse --to " + out + " sub", work.join("q"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The older set is not compared here: this run has the default name too, so its own pak.001
  // takes the place of the old one.
  EXPECT_FALSE(fs::exists(work.join("out/other.001")));
}

TEST_F(CliRefusal, OptionsThatCannotWorkSayWhy) {
  const std::string to = " --to " + quoted(work.join("disk"));
  work.makeDirectory("disk");
  work.writeFile("code", "secret\n");
  // Cut to 79, the same code file would open nothing at restore.
  work.writeFile("long-code", std::string(80, 'k') + "\n");
  struct Case {
    std::string words;
    std::string says;
  };
  // 4095 is one byte under the limit. 1K is a well formed size that comes to 1024 bytes, so it is
  // refused as too small, while 3.5M is refused as not a size at all: fractions pass only in the
  // listed disk formats.
  const Case cases[] = {
      {"backup --code-file " + quoted(work.join("code")) + to + " notes.txt",
       "--code-file ne sert qu'avec --protect"},
      {"backup --disk-size 4095" + to + " notes.txt", "(au moins 4096 octets)"},
      {"backup --disk-size 1K" + to + " notes.txt", "taille de disk trop petite: 1K (au moins"},
      {"backup --disk-size 3.5M" + to + " notes.txt",
       "taille de disk invalide : 3.5M (un nombre d'octets, de Kio comme 64K ou de Mio comme 2M, "
       "ou 360K, 720K, 1.2M, 1.44M, 2.88M)"},
      {"backup --protect --code-file " + quoted(work.join("long-code")) + to + " notes.txt",
       "le code a 80 caractères : il ne peut pas dépasser 79"},
  };
  for (const Case& c : cases) {
    const CliResult r = runCli(c.words, work.join("q"));
    EXPECT_EQ(r.status, 2) << c.words << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.words << "\n" << r.err;
  }
  EXPECT_TRUE(fs::is_empty(work.join("disk")));
  // The limit itself is accepted. This comes after the emptiness check because it writes a volume
  // into disk.
  EXPECT_EQ(runCli("backup --disk-size 4096" + to + " notes.txt", work.join("q")).status, 0);
}

// Given the first volume of a set on several disks, or a file that is not there, list, test and
// restore say which volume to give: the last one.
TEST_F(CliRefusal, AnEarlierVolumeOrAMissingFileSaysToGiveTheLast) {
  // 20000 bytes in volumes of 4096 need at least five of them, as no compression is asked for.
  work.writeFile("q/big.bin", std::string(20000, 'z'));
  work.makeDirectory("span");
  ASSERT_EQ(runCli("backup --disk-size 4096 --to " + quoted(work.join("span")) + " big.bin",
                   work.join("q"))
                .status,
            0);
  std::string last;
  // A directory iterator promises no order, so the greatest path is kept. This works because
  // volume numbers are padded to three digits, which makes text order the same as number order.
  for (const auto& e : fs::directory_iterator(work.join("span"))) {
    if (e.path().string() > last) last = e.path().string();
  }
  // Were the set a single volume, pak.001 would be the last one and the checks below would prove
  // nothing.
  ASSERT_NE(last, work.join("span/pak.001"));
  for (const std::string command : {"list ", "test ", "restore "}) {
    const std::string rest = command == "restore " ? " " + quoted(work.join("rest")) : "";
    const CliResult first = runCli(command + quoted(work.join("span/pak.001")) + rest, work.path());
    EXPECT_EQ(first.status, 2) << command;
    EXPECT_NE(first.err.find("n'est pas le dernier volume du backup : donnez le dernier, " + last),
              std::string::npos)
        << command << first.err;
    // The file is missing but its folder holds the set, so the message can still name the last
    // volume.
    const CliResult missing =
        runCli(command + quoted(work.join("span/pak.009")) + rest, work.path());
    EXPECT_EQ(missing.status, 2) << command;
    EXPECT_NE(missing.err.find("est introuvable : donnez le dernier, " + last), std::string::npos)
        << command << missing.err;
    // Here the folder is missing too, so there is no volume to name and the advice stays general.
    const CliResult nowhere =
        runCli(command + quoted(work.join("nowhere/pak.003")) + rest, work.path());
    EXPECT_NE(nowhere.err.find("est introuvable : donnez le dernier volume du backup"),
              std::string::npos)
        << command << nowhere.err;
  }
}

// --to names a folder not made yet: the backup makes it, as restore makes DEST.
TEST_F(CliRefusal, BackupMakesTheTargetFolder) {
  const CliResult r =
      runCli("backup --to " + quoted(work.join("new/deeper")) + " notes.txt", work.join("q"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("new/deeper/pak.001")));
  // A regular file cannot hold a folder, so creating file/sub has to fail.
  work.writeFile("file", "x");
  const CliResult under =
      runCli("backup --to " + quoted(work.join("file/sub")) + " notes.txt", work.join("q"));
  EXPECT_NE(under.status, 0);
  EXPECT_NE(under.err.find("impossible de créer le répertoire"), std::string::npos) << under.err;
}

}  // namespace
}  // namespace pavek::test
