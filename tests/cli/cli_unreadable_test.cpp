// Files and folders that cannot be read are never left out without a word: each is named with
// its cause, they are counted at the end, and the backup exits 1; what can be read is stored.
// Run as an ordinary user, so that the permissions bind also where the tests run as root.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "ordinary_user.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

TEST(CliUnreadable, EachIsNamedWithItsCauseCountedAndTheBackupFails) {
  struct Case {
    std::string words;
    std::vector<std::string> files;    // below src, "Impossible d'accèder au fichier"
    std::vector<std::string> folders;  // below src, "Impossible de lire le répertoire"
    std::vector<std::string> stored;   // entries the set holds
  };
  const std::vector<std::string> readable = {"docs\\a.txt", "docs\\sub\\b.txt"};
  const Case cases[] = {
      {"--recurse docs", {"docs/locked.txt"}, {"docs/closed"}, readable},
      {"--recurse --no-attributes docs", {"docs/locked.txt"}, {"docs/closed"}, readable},
      {"docs/locked.txt docs/a.txt", {"docs/locked.txt"}, {}, {"docs\\a.txt"}},
      {"--no-attributes docs/locked.txt docs/a.txt", {"docs/locked.txt"}, {}, {"docs\\a.txt"}},
      {"docs/closed docs/a.txt", {}, {"docs/closed"}, {"docs\\a.txt"}},
      {"--recurse docs/closed docs/a.txt", {}, {"docs/closed"}, {"docs\\a.txt"}},
      // A folder on the way that cannot be searched.
      {"docs/closed/x.txt docs/a.txt", {"docs/closed/x.txt"}, {}, {"docs\\a.txt"}},
      {"--files-from ../list.txt", {"docs/locked.txt"}, {}, {"docs\\a.txt"}},
  };
  TestDirectory work;
  work.writeFile("src/docs/a.txt", "alpha\n");
  work.writeFile("src/docs/sub/b.txt", "beta\n");
  work.writeFile("src/docs/locked.txt", "locked\n");
  work.writeFile("src/docs/closed/x.txt", "inside\n");
  work.writeFile("list.txt", "docs/locked.txt\ndocs/a.txt\n");
  asOrdinaryUser({work.path()}, [&] {
    ASSERT_EQ(::chmod(work.join("src/docs/locked.txt").c_str(), 0), 0);
    ASSERT_EQ(::chmod(work.join("src/docs/closed").c_str(), 0), 0);
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.words);
      const std::string out = work.makeDirectory("out" + std::to_string(++n));
      const CliResult r =
          runCli("backup --tree --to " + quoted(out) + " " + c.words, work.join("src"));
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.signal, 0) << r.err;
      for (const std::string& f : c.files) {
        EXPECT_NE(r.err.find("Impossible d'accèder au fichier " + work.join("src/" + f) +
                             " : accès refusé\n"),
                  std::string::npos)
            << r.err;
      }
      for (const std::string& d : c.folders) {
        EXPECT_NE(r.err.find("Impossible de lire le répertoire " + work.join("src/" + d) +
                             " : accès refusé\n"),
                  std::string::npos)
            << r.err;
      }
      if (!c.files.empty()) {
        EXPECT_NE(r.err.find("1 fichier non sauvegardé\n"), std::string::npos) << r.err;
      }
      if (!c.folders.empty()) {
        EXPECT_NE(r.err.find("1 répertoire illisible, son contenu n'est pas sauvegardé\n"),
                  std::string::npos)
            << r.err;
      }
      const CliResult listed = runCli("list " + quoted(out + "/pak.001"), work.path());
      EXPECT_EQ(listed.status, 0) << listed.err;
      for (const std::string& name : c.stored) {
        EXPECT_NE(listed.out.find(name + "\t"), std::string::npos) << listed.out;
      }
      EXPECT_EQ(listed.out.find("locked.txt"), std::string::npos) << listed.out;
      EXPECT_EQ(listed.out.find("x.txt"), std::string::npos) << listed.out;
    }
    // A source that cannot be read is still never emptied by --quick-clear.
    const CliResult cleared =
        runCli("backup --quick-clear --to docs docs/closed/x.txt", work.join("src"));
    EXPECT_EQ(cleared.status, 2) << cleared.err;
    EXPECT_NE(cleared.err.find("qui contient la source"), std::string::npos) << cleared.err;
    EXPECT_TRUE(std::filesystem::exists(work.join("src/docs/a.txt")));
    ::chmod(work.join("src/docs/closed").c_str(), 0755);
  });
}

}  // namespace
}  // namespace pavek::test
