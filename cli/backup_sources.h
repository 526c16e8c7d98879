#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "engine/increment_base.h"
#include "selection/exclude_rules.h"
#include "selection/selection_list.h"

namespace pavek::cli {

// What `backup` takes beyond its PATH words: lists of paths (--files-from, --null), the
// window's selection files (--selection) and what to leave out (--exclude, --exclude-from,
// --exclude-caches, --anchored).
class BackupSources {
 public:
  // The paths of a list file, one a line (empty lines skipped) or NUL-separated with nul; "-"
  // is standard input. nullopt after a message on standard error when it cannot be read.
  static std::optional<std::vector<std::string>> readPathList(const std::string& file, bool nul);

  // The rules the options give; nullptr when they give none, nullopt after a message when a
  // file of patterns cannot be read.
  static std::optional<std::shared_ptr<ExcludeRules>> excludeRules(const OptionParser& options);

  // Appends the items of a selection file (DOS paths of drive c:, the source root) to list,
  // telling on standard error what loading met; false when the file gave nothing usable.
  // missing is set when some of its items name nothing any more.
  static bool loadSelection(const std::string& file, SelectionList& list, bool& missing);

  // The drive the increment record is written from.
  static constexpr char kIncrementDrive = 'd';
  // The folders (DOS paths, "c:\dir") a list's items cover, before expansion.
  static std::vector<std::string> scopeOf(const SelectionList& list);
  // The items of an incremental backup: those that changed since base (or are new), then the
  // increment record, made in folder, naming base and what of it was deleted within scope.
  // nullopt after a message when the record cannot be made.
  static std::optional<std::vector<std::string>> increment(const IncrementBase& base,
                                                           const std::vector<std::string>& scope,
                                                           const std::vector<std::string>& items,
                                                           const ExcludeRules* rules, bool checksum,
                                                           const std::string& folder);

  // The item texts left once rules have taken out what they exclude.
  static std::vector<std::string> withoutExcluded(std::vector<std::string> items,
                                                  const ExcludeRules* rules);
};

}  // namespace pavek::cli
