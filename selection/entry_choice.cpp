/*
 * Works out which catalogue entries a list of words selects and reports how each word fared. Names
 * and words are first brought to "/" separators; each word then goes through ever looser tests,
 * stopping at the first that finds something. The finds of all words gather in one set of indexes,
 * and exclusions are applied to that set at the end. Positions in names, paths and folded
 * correspond throughout, so an index found in one is valid in the others.
 */
#include "selection/entry_choice.h"

#include <algorithm>
#include <set>

#include "selection/case_fold.h"
#include "selection/path_pattern.h"

namespace pavek {

namespace {

std::string slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// A lone "/" is kept, so the text never becomes empty here.
std::string withoutTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The spelling of the folder prefix of name that folds to the folded word (its first
// foldedWord-equivalent components).
std::string folderSpelling(const std::string& name, std::size_t components) {
  // Components are counted, not characters, because folding can change the length ("ß" becomes
  // "ss"). For "Docs/a/b" and 1 component, at stops at 5, just past the slash, and "Docs" is
  // returned; a name with too few slashes is returned whole.
  std::size_t at = 0;
  for (std::size_t c = 0; c < components; ++c) {
    at = name.find('/', at);
    if (at == std::string::npos) return name;
    ++at;
  }
  return name.substr(0, at == 0 ? 0 : at - 1);
}

}  // namespace

EntryChoice::Result EntryChoice::choose(const std::vector<std::string>& names,
                                        const std::vector<std::string>& words,
                                        const Options& options) {
  Result result;
  std::vector<std::string> paths;
  std::vector<std::u32string> folded;
  paths.reserve(names.size());
  for (const auto& n : names) paths.push_back(slashed(n));
  if (options.ignoreCase || !words.empty()) {
    for (const auto& p : paths) folded.push_back(CaseFold::fold(p));
  }
  // The set drops entries named by several words and keeps the indexes ascending, whatever the
  // order of the words.
  std::set<std::size_t> chosen;
  if (words.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) chosen.insert(i);
  }
  for (const auto& raw : words) {
    Word w;
    w.word = raw;
    const std::string word = withoutTrailingSlashes(slashed(raw));
    const std::u32string foldedWord = CaseFold::fold(word);
    // The closing slash keeps the word "doc" from taking "docs/x" as if it were inside the folder.
    const std::u32string foldedFolder = foldedWord + U"/";
    std::vector<std::size_t> found;
    auto take = [&](auto&& test) {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (test(i)) found.push_back(i);
      }
    };
    if (!options.ignoreCase) {
      take([&](std::size_t i) {
        return paths[i] == word || paths[i].compare(0, word.size() + 1, word + "/") == 0;
      });
      // A pattern is tried only after the literal reading fails, so an entry really called
      // "a[1].txt" can be named as it stands.
      if (found.empty() && PathPattern::hasWildcards(word)) {
        const PathPattern pattern(word, {.anchored = true});
        take([&](std::size_t i) { return pattern.matches(paths[i]); });
      }
    }
    if (found.empty()) {
      // Folded: the exact name or folder first, then a pattern.
      take([&](std::size_t i) {
        return folded[i] == foldedWord ||
               folded[i].compare(0, foldedFolder.size(), foldedFolder) == 0;
      });
      // Patterns are retried folded only with ignoreCase; without it "*.TEX" does not find
      // "a.tex".
      if (found.empty() && options.ignoreCase && PathPattern::hasWildcards(word)) {
        const PathPattern pattern(word, {.anchored = true, .ignoreCase = true});
        take([&](std::size_t i) { return pattern.matches(paths[i]); });
      } else if (!found.empty() && !options.ignoreCase) {
        // Without --ignore-case, letter case is forgiven only when it names one thing.
        const std::size_t components =
            static_cast<std::size_t>(std::count(word.begin(), word.end(), '/')) + 1;
        // "DOCS" against "Docs/a" and "Docs/b" gives the one spelling "Docs", and both entries are
        // taken. Against "Docs/a" and "docs/b" it gives two, so the word is ambiguous and takes
        // nothing.
        std::set<std::string> spellings;
        for (const std::size_t i : found) spellings.insert(folderSpelling(paths[i], components));
        if (spellings.size() > 1) {
          w.outcome = Word::Outcome::Ambiguous;
          for (const auto& s : spellings) {
            std::string back = s;
            std::replace(back.begin(), back.end(), '/', '\\');
            w.alike.push_back(back);
          }
          found.clear();
        }
      }
    }
    // An ambiguous word has an empty found as well; the test on outcome keeps it from being
    // reported as NotFound.
    if (found.empty() && w.outcome == Word::Outcome::Chosen) w.outcome = Word::Outcome::NotFound;
    if (found.empty()) result.allNamed = false;
    chosen.insert(found.begin(), found.end());
    result.words.push_back(std::move(w));
  }
  std::vector<PathPattern> excludes;
  for (const auto& e : options.excludes) {
    excludes.emplace_back(withoutTrailingSlashes(slashed(e)),
                          PathPattern::Options{.ignoreCase = options.ignoreCase});
  }
  // Exclusions come after the words are judged, so a word whose entries are all excluded still
  // counts as Chosen and allNamed stays true.
  for (const std::size_t i : chosen) {
    const bool excluded = std::any_of(excludes.begin(), excludes.end(),
                                      [&](const PathPattern& p) { return p.matches(paths[i]); });
    if (!excluded) result.chosen.push_back(i);
  }
  return result;
}

}  // namespace pavek
