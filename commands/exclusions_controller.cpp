/*
 * Keeps the window's exclusion settings, turns them into the rule set that the selection list
 * holds, and words them for the status bar.
 */
#include "commands/exclusions_controller.h"

#include <utility>

namespace pavek {

// The settings are stored first because active() reads them; with nothing to exclude, the list
// gets a null pointer instead of an empty rule set.
void ExclusionsController::apply(Settings settings) {
  settings_ = std::move(settings);
  if (!active()) {
    selection_.setExcludeRules(nullptr);
    return;
  }
  auto rules = std::make_shared<ExcludeRules>();
  for (const auto& p : settings_.patterns) rules->add(p);
  rules->setExcludeCaches(settings_.excludeCaches);
  selection_.setExcludeRules(std::move(rules));
}

// Patterns "*.tmp" and "*.bak" with the caches give "Exclusions : *.tmp, *.bak, caches
// (CACHEDIR.TAG)".
std::string ExclusionsController::statusText(const Settings& settings) {
  if (settings.patterns.empty() && !settings.excludeCaches) return {};
  std::string text = "Exclusions : ";
  for (std::size_t i = 0; i < settings.patterns.size(); ++i) {
    text += (i == 0 ? "" : ", ") + settings.patterns[i];
  }
  if (settings.excludeCaches) {
    text += settings.patterns.empty() ? "caches (CACHEDIR.TAG)" : ", caches (CACHEDIR.TAG)";
  }
  return text;
}

std::vector<std::string> ExclusionsController::patternsOf(const std::string& text) {
  return ExcludeRules::parseLines(text);
}

}  // namespace pavek
