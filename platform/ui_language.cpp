#include "platform/ui_language.h"

#include <cstdlib>
#include <string_view>

namespace pavek {
namespace {

// The language part of a locale name: "en" of "en_US.UTF-8", "fr" of "fr-CA", "C" of "C.UTF-8".
std::string_view languagePart(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@-"));
}

bool isEnglish(std::string_view locale) {
  return languagePart(locale) == "en";
}

bool isCLocale(std::string_view locale) {
  const auto language = languagePart(locale);
  return language == "C" || language == "POSIX";
}

}  // namespace

UiLanguage uiLanguageFrom(const EnvironmentLookup& lookup) {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (!locale.empty() && !isCLocale(locale)) {
    if (const char* list = lookup("LANGUAGE"); list != nullptr) {
      // Entries in order of preference; the first one there is a text for decides.
      std::string_view rest = list;
      while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto entry = rest.substr(0, colon);
        if (isEnglish(entry)) return UiLanguage::English;
        if (languagePart(entry) == "fr") return UiLanguage::French;
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
      }
    }
  }
  return isEnglish(locale) ? UiLanguage::English : UiLanguage::French;
}

UiLanguage uiLanguage() {
  return uiLanguageFrom([](const char* name) { return std::getenv(name); });
}

}  // namespace pavek
