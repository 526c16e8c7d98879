#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pavek {

// The entries of a catalogue that words name, as a restore or a listing takes them. A word is
// written with "\" or "/" and names, tried in this order:
// - the entry of that exact name;
// - a folder: every entry below it (its whole subtree);
// - with "*", "?" or "[", a glob pattern over the whole name ("*" crossing "\"), or over a
//   leading folder part of it, so "*.tex" takes every .tex file and "doc*" every entry below a
//   folder whose name begins with doc;
// - the exact name or folder ignoring letter case (Unicode folding), when it names one entry or
//   one folder that way; with ignoreCase letter case is ignored throughout, patterns included.
// Entries matching an exclusion pattern (tar's unanchored --exclude) are left out.
class EntryChoice {
 public:
  struct Options {
    bool ignoreCase = false;
    std::vector<std::string> excludes;
  };
  // How each word fared.
  struct Word {
    std::string word;
    enum class Outcome { Chosen, NotFound, Ambiguous } outcome = Outcome::Chosen;
    std::vector<std::string> alike;  // for Ambiguous: the spellings it could mean
  };
  struct Result {
    std::vector<std::size_t> chosen;  // indexes into names, ascending
    std::vector<Word> words;
    bool allNamed = true;  // every word chose something
  };

  // No words: every entry (exclusions aside).
  static Result choose(const std::vector<std::string>& names, const std::vector<std::string>& words,
                       const Options& options);
};

}  // namespace pavek
