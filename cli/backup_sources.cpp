/*
 * Turns the options of a backup into the items to store. Paths come from readPathList or
 * loadSelection; the rules built by excludeRules are applied by withoutExcluded or, for an
 * increment, through the test handed to IncrementChoice. What cannot be read or written is told on
 * stderr here, so a caller that gets nullopt or false need not explain it again.
 */
#include "cli/backup_sources.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "engine/increment_choice.h"
#include "engine/restore_name.h"
#include "platform/dos_path.h"
#include "platform/ui_text.h"
#include "selection/selection_file.h"

namespace pavek::cli {

namespace {

// A pipe on standard input can be drained only once: if two options name "-", the second gets
// empty text, which counts as read and not as a failure.
std::optional<std::string> readWhole(const std::string& file) {
  if (file == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    if (std::cin.bad()) return std::nullopt;
    return text.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> BackupSources::readPathList(const std::string& file,
                                                                    bool nul) {
  const auto text = readWhole(file);
  if (!text) {
    std::fputs(fillIn(tx("pavek-cli backup : impossible de lire la liste %1\n"), file).c_str(),
               stderr);
    return std::nullopt;
  }
  // With NUL as separator, line feeds and a final carriage return stay part of the path.
  const char separator = nul ? '\0' : '\n';
  std::vector<std::string> paths;
  std::size_t start = 0;
  // The last entry needs no separator. In "a\n\nb" entries start at 0, 2 and 3: the empty one is
  // skipped, "b" runs to the end at 4, and start becomes 5, which ends the loop.
  while (start < text->size()) {
    std::size_t end = text->find(separator, start);
    if (end == std::string::npos) end = text->size();
    std::string path = text->substr(start, end - start);
    // A list written on another system may end its lines in CR LF.
    if (!nul && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

std::optional<std::shared_ptr<ExcludeRules>> BackupSources::excludeRules(
    const OptionParser& options) {
  auto rules = std::make_shared<ExcludeRules>();
  for (const auto& pattern : options.values("--exclude")) rules->add(pattern);
  // One unreadable pattern file refuses the whole set, since going on without it would store what
  // the user wanted left out.
  for (const auto& file : options.values("--exclude-from")) {
    const auto text = readWhole(file);
    if (!text) {
      std::fputs(
          fillIn(tx("pavek-cli backup : impossible de lire les motifs de %1\n"), file).c_str(),
          stderr);
      return std::nullopt;
    }
    for (const auto& pattern : ExcludeRules::parseLines(*text)) rules->add(pattern);
  }
  rules->setExcludeCaches(options.has("--exclude-caches"));
  rules->setAnchored(options.has("--anchored"));
  // withoutExcluded and increment both take a null pointer as excluding nothing.
  if (rules->empty()) return std::shared_ptr<ExcludeRules>();
  return rules;
}

bool BackupSources::loadSelection(const std::string& file, SelectionList& list, bool& missing) {
  // The list may already hold items, so after a problem only growth counts: 3 items before and 5
  // after a corrupt file still return true. missing is set but never cleared, so the caller must
  // initialise it.
  const std::size_t before = list.size();
  const auto problems = SelectionFile::load(file, list, &RestoreName::toUtf8);
  bool usable = true;
  for (const auto problem : problems) {
    switch (problem) {
      case SelectionFile::Problem::Unreadable:
        std::fputs(
            fillIn(tx("pavek-cli backup : %1 : Impossible de lire ce fichier\n"), file).c_str(),
            stderr);
        usable = false;
        break;
      case SelectionFile::Problem::Corrupt:
        std::fputs(fillIn(tx("pavek-cli backup : %1 : Fichier corrompu.\n"), file).c_str(), stderr);
        usable = false;
        break;
      case SelectionFile::Problem::Missing:
        std::fputs(fillIn(tx("pavek-cli backup : %1 : Certains fichiers n'ont pu etre trouvés, "
                             "ils ont été vidés de la liste\n"),
                          file)
                       .c_str(),
                   stderr);
        missing = true;
        break;
    }
  }
  return usable || list.size() > before;
}

std::vector<std::string> BackupSources::scopeOf(const SelectionList& list) {
  std::vector<std::string> scope;
  for (const auto& item : list.items()) scope.push_back(BracketToDir(item.text));
  return scope;
}

std::optional<std::vector<std::string>> BackupSources::increment(
    const IncrementBase& base, const std::vector<std::string>& scope,
    const std::vector<std::string>& items, const ExcludeRules* rules, bool checksum,
    const std::string& folder) {
  const IncrementChoice choice = IncrementChoice::of(
      base, scope, items,
      [rules](const std::string& path, bool directory) {
        return rules != nullptr && rules->excludesItem(path, directory);
      },
      checksum);
  if (!choice.writeRecord(folder)) {
    std::fputs(fillIn(tx("pavek-cli backup : impossible d'écrire l'enregistrement %1\n"),
                      IncrementChoice::recordPath(folder))
                   .c_str(),
               stderr);
    return std::nullopt;
  }
  std::vector<std::string> kept = choice.items;
  // The record goes last and is named by its own drive letter, not by folder, so that drive must
  // lead to folder when the items are read.
  kept.push_back(std::string(1, kIncrementDrive) + ":\\" + std::string(IncrementRecord::kName));
  return kept;
}

std::vector<std::string> BackupSources::withoutExcluded(std::vector<std::string> items,
                                                        const ExcludeRules* rules) {
  if (rules == nullptr) return items;
  std::vector<std::string> kept;
  kept.reserve(items.size());
  for (auto& item : items) {
    if (!rules->excludesItem(item, !item.empty() && item.back() == '\\')) {
      kept.push_back(std::move(item));
    }
  }
  return kept;
}

}  // namespace pavek::cli
