/*
 * Each test backs up the same small tree through the command line, then checks which entries a
 * folder, name, pattern or exclusion picks out of that one volume. The fixture's two helpers both
 * read out/pak.001: one extracts into a folder the test names, the other reduces the listing to
 * its names. SetUp must have written the set before either helper is called.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// A set of a thesis folder, notes with accented names and a top file.
class CliEntryPatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    work.writeFile("src/thesis/ch1.tex", "one\n");
    work.writeFile("src/thesis/ch2.tex", "two\n");
    work.writeFile("src/thesis/fig/plot.png", "png\n");
    work.writeFile("src/thesis/fig/plot.tex", "tikz\n");
    work.writeFile("src/notes/Été.txt", "summer\n");
    work.writeFile("src/top.tex", "top\n");
    work.makeDirectory("out");
    // --tree keeps folder names in the entries, which words such as thesis/fig need; a failed
    // backup here stops the test before its body runs.
    ASSERT_EQ(runCli("backup --tree --recurse --to " + quoted(work.join("out")) + " thesis notes " +
                         "top.tex",
                     work.join("src"))
                  .status,
              0);
  }
  // words is inserted as it stands, so it may hold several words and options, and a pattern must
  // bring its own quotes.
  CliResult restore(const std::string& dest, const std::string& words) {
    return runCli("restore --tree " + quoted(work.join("out/pak.001")) + " " +
                      quoted(work.join(dest)) + " " + words,
                  work.path());
  }
  // The names `list` prints, one a line.
  std::string listed(const std::string& words) {
    const CliResult r =
        runCli("list " + quoted(work.join("out/pak.001")) + " " + words, work.path());
    std::string names;
    // Every name is followed by a space, the last one too, so expected strings end in one.
    for (const auto& row : listedRows(r.out)) names += row.at(0) + " ";
    return names;
  }
  TestDirectory work;
};

TEST_F(CliEntryPatterns, RestoreTakesAFolderAPatternAndExclusions) {
  CliResult r = restore("r1", "thesis/fig");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("r1/thesis/fig/plot.png")));
  EXPECT_TRUE(fs::exists(work.join("r1/thesis/fig/plot.tex")));
  EXPECT_FALSE(fs::exists(work.join("r1/thesis/ch1.tex")));

  // The pattern reaches into folders, but the exclusion wins: fig/plot.tex matches *.tex and still
  // stays out.
  r = restore("r2", "'*.tex' --exclude fig");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("r2/thesis/ch1.tex")));
  EXPECT_TRUE(fs::exists(work.join("r2/top.tex")));
  EXPECT_FALSE(fs::exists(work.join("r2/thesis/fig")));

  r = restore("r3", "--exclude '*.png'");  // no words: everything but what is excluded
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("r3/notes/Été.txt")));
  EXPECT_FALSE(fs::exists(work.join("r3/thesis/fig/plot.png")));

  r = restore("r4", "NOTES/ÉTÉ.TXT");  // Unicode letter case, one entry that way
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("r4/notes/Été.txt")));

  // Unlike the plain name above, a pattern respects letter case until --ignore-case is given.
  r = restore("r5", "'*.TEX'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("*.TEX n'est pas dans le catalogue."), std::string::npos) << r.err;
  r = restore("r5", "--ignore-case '*.TEX'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(work.join("r5/thesis/fig/plot.tex")));
}

TEST_F(CliEntryPatterns, ListTakesTheSameWords) {
  EXPECT_EQ(listed("thesis/fig"), "thesis\\fig\\plot.png thesis\\fig\\plot.tex ");
  // Four entries end in .tex; excluding thesis drops three of them.
  EXPECT_EQ(listed("'*.tex' --exclude thesis"), "top.tex ");
  EXPECT_EQ(listed("--exclude '*.tex' --exclude '*.png'"), "notes\\Été.txt ");
  // Run directly because listed() does not return the exit status.
  const CliResult r = runCli("list " + quoted(work.join("out/pak.001")) + " nothing", work.path());
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace pavek::test
