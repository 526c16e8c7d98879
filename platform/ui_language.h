#pragma once

#include <functional>

namespace pavek {

// The language of every text the user reads: French, the texts' own language, or English.
enum class UiLanguage { French, English };

// Looks up one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The interface language the desktop asks for, read from the variables themselves so that it
// works with no locale installed (setlocale is never called). English when the language in
// force is English: the first English or French entry of LANGUAGE (GNU's list of preferences),
// else the first set and non-empty of LC_ALL, LC_MESSAGES, LANG; a value such as "en",
// "en_US.UTF-8" or "en_GB@euro". French everywhere else, "C", "POSIX" and unset included. As in
// gettext, LANGUAGE is not heeded when that locale is C or POSIX: "LC_ALL=C cmd" keeps the
// texts' own language.
UiLanguage uiLanguageFrom(const EnvironmentLookup& lookup);

// The same from this process's environment.
UiLanguage uiLanguage();

}  // namespace pavek
