/*
 * Runs EntryChoice::choose over one fixed list of names and checks which entries the words select.
 * The tests go from plain words, folders and patterns to the ignoreCase and excludes options, and
 * end with the outcome reported for each word. Most compare names through a helper; the last reads
 * the raw result, since an empty selection alone cannot tell a missing name from an ambiguous one.
 */
#include "selection/entry_choice.h"

#include <gtest/gtest.h>

namespace pavek {
namespace {

// Order matters: results are indexes into this list, so moving a name changes the expected order
// and the index 10 checked at the end. Stored names use backslashes, while words may use either
// slash.
const std::vector<std::string> kNames = {
    "thesis\\ch1.tex",    "thesis\\ch2.tex", "thesis\\fig\\a.png",
    "thesis\\fig\\b.tex", "notes\\Été.txt",  "notes\\todo.txt",
    "Doc\\README",        "doc\\readme",     "thesisold\\x.tex",
    "ΦΥΣΙΚΗ\\νόμοι.txt",  "top.tex",         "report[1].txt",
};

// Keeps the order choose() returns, so comparisons check the order as well as the names.
std::vector<std::string> chosenNames(const std::vector<std::string>& words,
                                     const EntryChoice::Options& options = {}) {
  std::vector<std::string> out;
  for (const std::size_t i : EntryChoice::choose(kNames, words, options).chosen) {
    out.push_back(kNames[i]);
  }
  return out;
}

// No options are set here, so letter case is forgiven for plain words only under the conditions
// noted in the rows.
TEST(EntryChoiceTest, AWordTakesAnEntryAFolderOrAPattern) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> chosen;  // in catalogue order
  };
  const Case cases[] = {
      {{"thesis\\ch1.tex"}, {"thesis\\ch1.tex"}},
      {{"thesis/ch1.tex"}, {"thesis\\ch1.tex"}},
      // A folder takes its subtree, not a folder whose name only begins the same.
      {{"thesis"},
       {"thesis\\ch1.tex", "thesis\\ch2.tex", "thesis\\fig\\a.png", "thesis\\fig\\b.tex"}},
      {{"thesis/fig/"}, {"thesis\\fig\\a.png", "thesis\\fig\\b.tex"}},
      // "*" crosses folders; a pattern matching a folder takes its subtree.
      {{"*.tex"},
       {"thesis\\ch1.tex", "thesis\\ch2.tex", "thesis\\fig\\b.tex", "thesisold\\x.tex", "top.tex"}},
      {{"thesis/ch?.tex"}, {"thesis\\ch1.tex", "thesis\\ch2.tex"}},
      {{"thesis*"},
       {"thesis\\ch1.tex", "thesis\\ch2.tex", "thesis\\fig\\a.png", "thesis\\fig\\b.tex",
        "thesisold\\x.tex"}},
      {{"*/fig"}, {"thesis\\fig\\a.png", "thesis\\fig\\b.tex"}},
      {{"notes/[!t]*"}, {"notes\\Été.txt"}},
      // A name that holds a set's brackets is taken as it is first.
      {{"report[1].txt"}, {"report[1].txt"}},
      // Letter case is forgiven when it names one entry or one folder (Unicode folding).
      {{"NOTES/ÉTÉ.TXT"}, {"notes\\Été.txt"}},
      {{"φυσικη"}, {"ΦΥΣΙΚΗ\\νόμοι.txt"}},
      {{"THESIS/FIG"}, {"thesis\\fig\\a.png", "thesis\\fig\\b.tex"}},
      // Two folders differing only in case: the exact spelling chooses.
      {{"doc"}, {"doc\\readme"}},
      {{"DOC"}, {}},
      // Words together, each entry once.
      {{"thesis/ch1.tex", "*.tex"},
       {"thesis\\ch1.tex", "thesis\\ch2.tex", "thesis\\fig\\b.tex", "thesisold\\x.tex", "top.tex"}},
      {{"nothing"}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.words) shown += w + " ";
    EXPECT_EQ(chosenNames(c.words), c.chosen) << shown;
  }
}

TEST(EntryChoiceTest, IgnoreCaseTakesEverySpellingAndFoldsPatterns) {
  // Without the option "DOC" takes nothing, because two folders match it equally; with it, both
  // are taken.
  EXPECT_EQ(chosenNames({"DOC"}, {.ignoreCase = true, .excludes = {}}),
            (std::vector<std::string>{"Doc\\README", "doc\\readme"}));
  // The pattern needs a separator, so the top-level "report[1].txt" stays out although its name
  // begins with "re".
  EXPECT_EQ(chosenNames({"*/RE*"}, {.ignoreCase = true, .excludes = {}}),
            (std::vector<std::string>{"Doc\\README", "doc\\readme"}));
  // Patterns are not forgiven their case as plain words are: "*.TEX" takes nothing until
  // ignoreCase is set, then the same five entries as "*.tex".
  EXPECT_EQ(chosenNames({"*.TEX"}), std::vector<std::string>{});
  EXPECT_EQ(chosenNames({"*.TEX"}, {.ignoreCase = true, .excludes = {}}).size(), 5u);
}

TEST(EntryChoiceTest, ExclusionsLeaveOutWhatTheyMatchAtAnyDepth) {
  // "fig" is matched against a folder below the top level, and both entries under it go.
  EXPECT_EQ(chosenNames({"thesis"}, {.ignoreCase = false, .excludes = {"fig"}}),
            (std::vector<std::string>{"thesis\\ch1.tex", "thesis\\ch2.tex"}));
  // With no words the choice starts from all twelve names; the patterns remove five .tex, four
  // .txt and one .png, leaving two.
  EXPECT_EQ(chosenNames({}, {.ignoreCase = false, .excludes = {"*.tex", "*.txt", "*.png"}}),
            (std::vector<std::string>{"Doc\\README", "doc\\readme"}));
  EXPECT_EQ(
      chosenNames({}, {.ignoreCase = true, .excludes = {"readme", "*.TEX", "*.txt", "*.png"}}),
      std::vector<std::string>{});
}

TEST(EntryChoiceTest, SaysWhichWordsTookNothingAndWhichAreAmbiguous) {
  // "DOC/readme" matches neither spelling exactly and both when case is folded, so it takes
  // nothing and lists the two candidates.
  const auto result = EntryChoice::choose(kNames, {"DOC/readme", "none", "top.tex"}, {});
  ASSERT_EQ(result.words.size(), 3u);
  EXPECT_FALSE(result.allNamed);
  EXPECT_EQ(result.words[0].outcome, EntryChoice::Word::Outcome::Ambiguous);
  EXPECT_EQ(result.words[0].alike, (std::vector<std::string>{"Doc\\README", "doc\\readme"}));
  EXPECT_EQ(result.words[1].outcome, EntryChoice::Word::Outcome::NotFound);
  EXPECT_EQ(result.words[2].outcome, EntryChoice::Word::Outcome::Chosen);
  // The two words that failed do not stop the third: "top.tex" is still chosen, at index 10.
  EXPECT_EQ(result.chosen, (std::vector<std::size_t>{10}));
}

}  // namespace
}  // namespace pavek
