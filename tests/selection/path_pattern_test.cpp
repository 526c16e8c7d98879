#include "selection/path_pattern.h"

#include <gtest/gtest.h>

#include "selection/case_fold.h"
#include "selection/exclude_rules.h"
#include "test_directory.h"

namespace pavek {
namespace {

// Expectations as GNU tar 1.34 gives them for --exclude (unanchored unless said), checked on a
// real tree with tar -c; where this matcher goes its own way the line says so.
TEST(PathPatternTest, MatchesAsTarExcludePatternsDo) {
  struct Case {
    const char* pattern;
    bool anchored;
    bool ignoreCase;
    const char* path;
    bool directory;
    bool match;
  };
  const Case cases[] = {
      // "*" matches any run, "/" included, at any depth.
      {"*.o", false, false, "top.o", false, true},
      {"*.o", false, false, "a/b/c/f.o", false, true},
      {"*.o", false, false, "a/b/g.c", false, false},
      {"*.o", false, false, "a.o/inner.c", false, true},  // a folder matched takes its subtree
      {"a*c", false, false, "a/b/c", true, true},
      {"a*c", false, false, "ab/xc", true, true},
      {"a*c", false, false, "a/b/g.c", false, true},
      {"a*c", false, false, "a/b", true, false},
      {"*", false, false, "a", true, true},
      {"*/c/*", false, false, "a/b/c", true, false},
      {"*/c/*", false, false, "a/b/c/keep.txt", false, true},
      {"**/x", false, false, "a/x", false, true},
      // A name: the last component, or any folder on the way.
      {"dir", false, false, "dir", true, true},
      {"dir", false, false, "x/dir", true, true},
      {"dir", false, false, "x/dir/f", false, true},
      {"dir", false, false, "dirx", false, false},
      {"dir", false, false, "a/xdir", false, false},
      {"b/c", false, false, "a/b/c/keep.txt", false, true},
      {"b/c", false, false, "a/b/g.c", false, false},
      {"a/b", false, false, "a/b/g.c", false, true},
      {"a/b", false, false, "ab/xc", false, false},
      // Anchored: from the start only.
      {"dir", true, false, "dir", true, true},
      {"dir", true, false, "dir/f", false, true},
      {"dir", true, false, "x/dir", true, false},
      {"b", true, false, "a/b", true, false},
      {"a/b", true, false, "a/b/g.c", false, true},
      // "?": one character, a multibyte one too.
      {"?op.o", false, false, "top.o", false, true},
      {"?op.o", false, false, "stop.o", false, false},
      {"?t?.txt", false, false, "été.txt", false, true},
      // Sets.
      {"[!a]*", false, false, "a", true, false},
      {"[!a]*", false, false, "ab", true, false},
      {"[!a]*", false, false, "a/b", true, true},
      {"[!a]*", false, false, "dir", true, true},
      {"[^a-d]*", false, false, "a/b/c", true, false},
      {"[^a-d]*", false, false, "dir", true, false},
      {"[^a-d]*", false, false, "x", true, true},
      {"[^a-d]*", false, false, "ab/xc", true, true},
      {"[]x]*", false, false, "x", true, true},
      {"[]x]*", false, false, "]y", false, true},
      {"[]x]*", false, false, "ab/xc", true, true},
      {"[]x]*", false, false, "a", true, false},
      {"[é]t[é].txt", false, false, "été.txt", false, true},
      {"*[[:digit:]]*", false, false, "file2", false, true},
      {"*[[:digit:]]*", false, false, "dir/f", false, false},
      {"f[0-9][0-9]", false, false, "f42", false, true},
      {"f[0-9][0-9]", false, false, "f4x", false, false},
      // Dots are ordinary characters.
      {".*", false, false, ".hidden", true, true},
      {".*", false, false, "sp ace.txt", false, false},
      {"*", false, false, ".hidden/h", false, true},
      // "\" takes the next character as itself.
      {"s\\p*", false, false, "sp ace.txt", false, true},
      {"star\\*", false, false, "star*", false, true},
      {"star\\*", false, false, "starx", false, false},
      // An unclosed "[" is an ordinary character (POSIX; glibc's fnmatch matches nothing).
      {"[a-", false, false, "[a-", false, true},
      // Letter case: exact unless asked, then Unicode folding.
      {"DIR", false, false, "dir", true, false},
      {"DIR", false, true, "x/dir", true, true},
      {"ÉTÉ*", false, true, "été.txt", false, true},
      {"ΣΟΦΊΑ", false, true, "σοφία", false, true},
      {"ΛΌΓΟΣ", false, true, "λόγος", false, true},  // final sigma
      {"ПРИВЕТ.TXT", false, true, "привет.txt", false, true},
      {"[А-Я]*", false, true, "ёж", false, false},  // ё lies outside А-Я folded
      {"[А-Я]*", false, true, "жук", false, true},
      // Full folding: tar (simple folding) leaves these apart.
      {"STRASSE", false, true, "straße", false, true},
      // A trailing "/" matches folders only (tar's pattern matches nothing then).
      {"build/", false, false, "build", true, true},
      {"build/", false, false, "build", false, false},
      {"build/", false, false, "src/build/x.o", false, true},
  };
  for (const auto& c : cases) {
    const PathPattern pattern(c.pattern, {.anchored = c.anchored, .ignoreCase = c.ignoreCase});
    EXPECT_EQ(pattern.matches(c.path, c.directory), c.match)
        << c.pattern << (c.anchored ? " (anchored)" : "") << (c.ignoreCase ? " (case)" : "")
        << " against " << c.path;
  }
}

TEST(PathPatternTest, ManyStarsOverALongPathStayQuick) {
  // Backtracking that tried every split of every star would not end on this.
  const std::string path(4000, 'a');
  EXPECT_FALSE(PathPattern("*a*a*a*a*a*a*a*a*a*a*b").matches(path));
  EXPECT_TRUE(PathPattern("*a*a*a*a*a*a*a*a*a*a").matches(path));
}

TEST(CaseFoldTest, FoldsLatinGreekAndCyrillicLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Rapport.TXT", "rapport.txt", true},
      {"ÀÉÎÕÜÇÑ", "àéîõüçñ", true},
      {"ŒUVRE", "œuvre", true},
      {"ŁÓDŹ", "łódź", true},
      {"ĞÜŞ", "ğüş", true},
      {"ΑΒΓΔ", "αβγδ", true},
      {"ΆΈΉΊΌΎΏ", "άέήίόύώ", true},
      {"ЁЖИК", "ёжик", true},
      {"ЇЄІҐ", "їєіґ", true},
      {"ẞ", "ss", true},
      {"Ǆ", "ǆ", true},
      {"ǅ", "ǆ", true},
      {"ＡＢＣ", "ａｂｃ", true},
      {"é", "e", false},  // folding keeps accents
      {"ı", "i", false},  // dotless i folds to itself
  };
  for (const auto& c : cases) EXPECT_EQ(CaseFold::equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(CaseFoldTest, KeepsBytesThatAreNotUtf8ApartFromEachOther) {
  // Latin-1 "é" (0xE9) and "É" (0xC9) are not letters here: they stay distinct, and distinct
  // from the UTF-8 letters.
  EXPECT_FALSE(CaseFold::equal("\xE9t\xE9", "\xC9T\xC9"));
  EXPECT_FALSE(CaseFold::equal("\xE9", "é"));
  EXPECT_TRUE(CaseFold::equal("A\xE9", "a\xE9"));
}

TEST(ExcludeRulesTest, AnchorsAPatternThatStartsAtTheRoot) {
  ExcludeRules rules;
  rules.add("/build");
  rules.add("x.o");
  EXPECT_TRUE(rules.excludes("build", true));
  EXPECT_TRUE(rules.excludes("build/x.c", false));
  EXPECT_FALSE(rules.excludes("src/build", true));
  EXPECT_TRUE(rules.excludes("src/x.o", false));
  EXPECT_TRUE(rules.excludesItem("c:\\src\\x.o", false));
  EXPECT_TRUE(rules.excludesItem("c:\\build\\", false));  // an empty-directory item
  EXPECT_FALSE(rules.excludesItem("c:\\src\\build\\", false));
  rules.setAnchored(true);
  EXPECT_FALSE(rules.excludes("src/x.o", false));
  EXPECT_TRUE(rules.excludes("x.o", false));
}

TEST(ExcludeRulesTest, ReadsOnePatternALineAsTarReadsExcludeFiles) {
  EXPECT_EQ(ExcludeRules::parseLines("*.o\n\n  \nbuild/  \r\nsp ace\n*.tmp"),
            (std::vector<std::string>{"*.o", "build/", "sp ace", "*.tmp"}));
}

TEST(ExcludeRulesTest, TellsACacheFolderByItsTagAndSignature) {
  test::TestDirectory dir;
  dir.writeFile("tagged/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# a cache\n");
  dir.writeFile("bare/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc5");  // short
  dir.writeFile("wrong/CACHEDIR.TAG", "Signature: 0a477f597d28d172789f06886806bc55");
  dir.makeDirectory("none");
  EXPECT_TRUE(ExcludeRules::isCacheDirectory(dir.join("tagged")));
  EXPECT_FALSE(ExcludeRules::isCacheDirectory(dir.join("bare")));
  EXPECT_FALSE(ExcludeRules::isCacheDirectory(dir.join("wrong")));
  EXPECT_FALSE(ExcludeRules::isCacheDirectory(dir.join("none")));
  ExcludeRules rules;
  EXPECT_FALSE(rules.keepsOnlyTag(dir.join("tagged")));  // only when asked
  rules.setExcludeCaches(true);
  EXPECT_TRUE(rules.keepsOnlyTag(dir.join("tagged")));
}

}  // namespace
}  // namespace pavek
