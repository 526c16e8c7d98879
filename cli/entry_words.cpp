/*
 * Turns the entry words of a command into indexes into the catalogue. The names are copied out in
 * catalogue order, EntryChoice matches them against the words and options, and words that failed
 * to match are reported on standard error while the chosen entries are still returned. The caller
 * reads allNamed to learn whether the run counts as a partial failure.
 */
#include "cli/entry_words.h"

#include <cstdio>

#include "platform/ui_text.h"
#include "selection/entry_choice.h"

namespace pavek::cli {

std::vector<std::size_t> chosenEntries(const std::vector<CatalogueEntry>& entries,
                                       const std::vector<std::string>& words,
                                       const OptionParser& options, bool& allNamed) {
  // Position i here must stay the position of entry i: the caller uses the returned indexes on its
  // own entry list, so nothing may be skipped or sorted.
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& e : entries) names.push_back(e.name);
  // Both options must be declared by the calling command, since OptionParser aborts on an
  // undeclared one.
  const EntryChoice::Result result = EntryChoice::choose(
      names, words,
      {.ignoreCase = options.has("--ignore-case"), .excludes = options.values("--exclude")});
  for (const auto& w : result.words) {
    if (w.outcome == EntryChoice::Word::Outcome::NotFound) {
      std::fputs(fillIn(tx("Erreur : %1 n'est pas dans le catalogue.\n"), w.word).c_str(), stderr);
    } else if (w.outcome == EntryChoice::Word::Outcome::Ambiguous) {
      std::string list;
      // The separator goes before every candidate but the first, giving "A, B, C".
      for (const auto& candidate : w.alike) list += (list.empty() ? "" : ", ") + candidate;
      std::fputs(fillIn(tx("Erreur : %1 désigne plusieurs entrées (%2) ; donnez le nom exact.\n"),
                        w.word, list)
                     .c_str(),
                 stderr);
    }
  }
  allNamed = result.allNamed;
  return result.chosen;
}

}  // namespace pavek::cli
