#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pavek {
namespace {

// Each row: the variables set (the others unset) and the language they give.
TEST(UiLanguage, TheDesktopsLanguageDecidesAndFrenchIsTheDefault) {
  struct Case {
    std::map<std::string, std::string> environment;
    UiLanguage expected;
  };
  const auto en = UiLanguage::English;
  const auto fr = UiLanguage::French;
  const Case cases[] = {
      {{}, fr},
      {{{"LANG", "en_US.UTF-8"}}, en},
      {{{"LANG", "en"}}, en},
      {{{"LANG", "en_GB"}}, en},
      {{{"LANG", "en_IE@euro"}}, en},
      {{{"LANG", "fr_FR.UTF-8"}}, fr},
      {{{"LANG", "de_DE.UTF-8"}}, fr},
      {{{"LANG", "C"}}, fr},
      {{{"LANG", "C.UTF-8"}}, fr},
      {{{"LANG", "POSIX"}}, fr},
      {{{"LANG", ""}}, fr},
      {{{"LANG", "english"}}, fr},  // not a language code
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, en},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, fr},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, en},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, fr},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, en},  // an empty variable counts as unset
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, fr},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "en:fr"}}, en},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:en"}}, fr},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "en_GB:en"}}, en},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en"}}, en},  // no German: the next wanted
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}}, en},     // nothing wanted is there
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", ""}}, fr},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}}, en},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":fr"}}, fr},
      // A C locale keeps the texts' own language whatever LANGUAGE asks (as gettext does).
      {{{"LC_ALL", "C"}, {"LANGUAGE", "en"}}, fr},
      {{{"LANGUAGE", "en"}}, fr},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    EXPECT_EQ(uiLanguageFrom(lookup), c.expected) << shown;
  }
}

}  // namespace
}  // namespace pavek
