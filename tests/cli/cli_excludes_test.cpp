#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// A project tree with what backups usually leave out: objects, a build folder, a .git folder
// and a cache folder with its tag.
class CliExcludes : public ::testing::Test {
 protected:
  void SetUp() override {
    work.writeFile("src/proj/main.c", "int main;\n");
    work.writeFile("src/proj/main.o", "obj");
    work.writeFile("src/proj/lib/util.c", "util\n");
    work.writeFile("src/proj/lib/util.o", "obj");
    work.writeFile("src/proj/build/out.bin", "bin");
    // A name too long for an entry: read, it would be refused and the backup would exit 1.
    work.writeFile("src/proj/build/" + std::string(200, 'n'), "x");
    work.writeFile("src/proj/.git/HEAD", "ref\n");
    work.writeFile("src/proj/docs/build.txt", "a file named like the folder, kept\n");
    work.writeFile("src/cache/CACHEDIR.TAG",
                   "Signature: 8a477f597d28d172789f06886806bc55\n# made by a tool\n");
    work.writeFile("src/cache/blob", "cached");
    work.writeFile("src/cache/sub/deep", "cached");
    work.writeFile("src/notcache/CACHEDIR.TAG", "Signature: not the one\n");
    work.writeFile("src/notcache/kept", "kept");
    work.makeDirectory("out");
  }
  CliResult backup(const std::string& words, const std::string& paths) {
    TestDirectory::removeTree(work.join("out"));
    work.makeDirectory("out");
    return runCli(
        "backup --tree --recurse " + words + " --to " + quoted(work.join("out")) + " " + paths,
        work.join("src"));
  }
  // The entry names of the set in out, from `list`.
  std::set<std::string> names() {
    const CliResult r = runCli("list " + quoted(work.join("out/pak.001")), work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> out;
    for (const auto& row : listedRows(r.out)) out.insert(row.at(0));
    return out;
  }
  TestDirectory work;
};

TEST_F(CliExcludes, PatternsLeaveOutFilesAndWholeFoldersAtAnyDepth) {
  CliResult r = backup("--exclude '*.o' --exclude build/ --exclude .git", "proj");
  ASSERT_EQ(r.status, 0) << r.err;  // the long name in build was never read
  EXPECT_EQ(names(),
            (std::set<std::string>{"proj\\main.c", "proj\\lib\\util.c", "proj\\docs\\build.txt"}));

  // Without the folder mark "build" is any path component; "build.txt" is another name.
  work.writeFile("patterns", "*.o\n\nbuil?   \n.git\n*/docs/*.txt\n");
  r = backup("--exclude-from " + quoted(work.join("patterns")), "proj");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"proj\\main.c", "proj\\lib\\util.c"}));

  // Anchored at the source root with "/": only proj/lib/util.o goes.
  r = backup("--exclude /proj/lib/util.o --exclude /main.o --exclude /proj/build --exclude .git",
             "proj");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"proj\\main.c", "proj\\main.o", "proj\\lib\\util.c",
                                            "proj\\docs\\build.txt"}));

  // A path named on the command line that a pattern matches is left out too.
  r = backup("--exclude '*.o' --exclude build --exclude .git", "proj/main.o proj/main.c");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"proj\\main.c"}));

  r = backup("--exclude '*'", "proj");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rien à sauvegarder, tout est exclu"), std::string::npos) << r.err;

  r = backup("--exclude-from " + quoted(work.join("no-such-file")), "proj");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("impossible de lire les motifs de"), std::string::npos) << r.err;
}

TEST_F(CliExcludes, ACacheFolderKeepsItsTagOnly) {
  CliResult r = backup("--exclude-caches", "cache notcache");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"cache\\CACHEDIR.TAG", "notcache\\CACHEDIR.TAG",
                                            "notcache\\kept"}));
  r = backup("", "cache");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names().size(), 3u);  // only when asked
}

TEST_F(CliExcludes, FilesFromTakesOddNamesOneALineOrSeparatedByNul) {
  work.writeFile("src/odd/with space.txt", "1");
  work.writeFile("src/odd/-dash", "2");
  work.writeFile("src/odd/new\nline", "3");
  work.writeFile("src/odd/tab\there", "4");
  work.writeFile("lines", "odd/with space.txt\n\nodd/-dash\r\nodd/tab\there\n");
  CliResult r = backup("--files-from " + quoted(work.join("lines")), "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"odd\\with space.txt", "odd\\-dash", "odd\\tab?here"}));

  // From standard input, NUL-separated: the name with a line feed in it comes through.
  static constexpr char kList[] = "odd/new\nline\0odd/-dash\0";
  TestDirectory::removeTree(work.join("out"));
  work.makeDirectory("out");
  r = runCliWithInput("backup --tree --null --files-from - --to " + quoted(work.join("out")),
                      work.join("src"), std::string(kList, sizeof kList - 1));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"odd\\new?line", "odd\\-dash"}));

  // With PATH words and an exclusion together.
  work.writeFile("more", "proj\n");
  r = backup("--files-from " + quoted(work.join("more")) + " --exclude '*.o' --exclude build" +
                 " --exclude .git",
             "odd/-dash");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"odd\\-dash", "proj\\main.c", "proj\\lib\\util.c",
                                            "proj\\docs\\build.txt"}));

  work.writeFile("missing", "odd/nothing-here\n");
  r = backup("--files-from " + quoted(work.join("missing")), "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("chemin introuvable: odd/nothing-here"), std::string::npos) << r.err;
  r = backup("--null", "proj");
  EXPECT_EQ(r.status, 2);
}

TEST_F(CliExcludes, SelectionTakesTheWindowsSelectionFiles) {
  work.writeFile("proj.sel", "3\nc:\\[proj]\nc:\\cache\\blob\nc:\\gone.txt\n");
  CliResult r = backup("--selection " + quoted(work.join("proj.sel")) +
                           " --exclude '*.o' --exclude build --exclude .git",
                       "");
  EXPECT_EQ(r.status, 1);  // one item names nothing any more; the rest is written
  EXPECT_NE(r.err.find("Certains fichiers n'ont pu etre trouvés"), std::string::npos) << r.err;
  EXPECT_EQ(names(), (std::set<std::string>{"proj\\main.c", "proj\\lib\\util.c",
                                            "proj\\docs\\build.txt", "cache\\blob"}));

  work.writeFile("bad.sel", "zero\n");
  r = backup("--selection " + quoted(work.join("bad.sel")), "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Fichier corrompu."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pavek::test
