/*
 * Runs the backup command with archive names it must refuse, then with one it must accept, and
 * checks status, message and output folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// --name keeps to the window's rule for archive names: the reason is said, nothing is written.
TEST(CliArchiveName, NamesThatCannotMakeVolumeFilesAreRefusedWithTheReason) {
  TestDirectory work;
  work.writeFile("src/a.txt", "a");
  work.makeDirectory("out");
  struct Case {
    const char* name;
    const char* says;
  };
  // The names go into a shell command line, so the outer quotes are the shell's: '' passes an
  // empty name and the printf case a real tab. The limit counts bytes: in UTF-8, éééé_ is five
  // characters but 4 x 2 + 1 = 9 bytes.
  const Case cases[] = {
      {"''", "ne peut pas être vide"},        {"abcdefghi", "8 octets au plus"},
      {"éééé_", "8 octets au plus"},          {"'a\\b'", "ni \"\\\" ni \"/\""},
      {"a:b", "ne peut contenir \":\""},      {"'p*'", "ni \"*\" ni \"?\""},
      {"'a|b'", "aucun des caractères"},      {"\"$(printf 'a\\tb')\"", "caractère de contrôle"},
      {"..", "ne peut être \".\" ni \"..\""},
  };
  for (const Case& c : cases) {
    const CliResult r = runCli(
        "backup --name " + std::string(c.name) + " --to " + quoted(work.join("out")) + " a.txt",
        work.join("src"));
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
  }
  // Checked before the accepted name below writes its volume into the same folder.
  EXPECT_TRUE(fs::is_empty(work.join("out")));
  const CliResult ok =
      runCli("backup --name Ete.26 --to " + quoted(work.join("out")) + " a.txt", work.join("src"));
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::exists(work.join("out/Ete.26.001")));
}

}  // namespace
}  // namespace pavek::test
