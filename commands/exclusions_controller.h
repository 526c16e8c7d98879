#pragma once

#include <memory>
#include <string>
#include <vector>

#include "selection/exclude_rules.h"
#include "selection/selection_list.h"

namespace pavek {

// What backups made in the window leave out ("Exclure..."): patterns as `pavek-cli backup
// --exclude` takes them, matched below the drive's root, and the cache folders. The rules go to
// the selection list, whose expansions then never read what they exclude; the Backup command
// drops excluded items the person picked by hand.
class ExclusionsController {
 public:
  struct Settings {
    std::vector<std::string> patterns;
    bool excludeCaches = false;
    bool operator==(const Settings&) const = default;
  };

  explicit ExclusionsController(SelectionList& selection) : selection_(selection) {}

  void apply(Settings settings);
  const Settings& settings() const { return settings_; }
  bool active() const { return !settings_.patterns.empty() || settings_.excludeCaches; }

  // The status bar's words while any exclusion is active; empty otherwise.
  static std::string statusText(const Settings& settings);
  // The patterns of the dialog's text, one a line, as an exclusion file gives them.
  static std::vector<std::string> patternsOf(const std::string& text);

 private:
  SelectionList& selection_;
  Settings settings_;
};

}  // namespace pavek
