#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_catalogue.h"
#include "platform/ui_language.h"

namespace pavek {

// The text the user reads for one of the interface's French texts: its English translation
// when the interface is English (and the catalogue has one), the French text otherwise. Every
// text of the Qt-free layers that a person reads goes through it; po/en.po holds the
// translations and is built into the program.
std::string tx(std::string_view french);

// The form of a text for count, one or many, in the interface language: French takes the
// second form above 1, English for every count but 1. Both forms are entries of the catalogue.
std::string txn(std::int64_t count, std::string_view frenchOne, std::string_view frenchMany);

// The interface language of tx: uiLanguage() until a caller sets one.
UiLanguage textLanguage();
void setTextLanguage(UiLanguage language);

// The English catalogue built into the program.
const TextCatalogue& englishCatalogue();

namespace detail {
void fillOne(std::string& out, std::string_view pattern, const std::string* args, int count);
inline std::string argText(std::string_view text) {
  return std::string(text);
}
template <std::integral Number>
std::string argText(Number number) {
  return std::to_string(number);
}
}  // namespace detail

// pattern with %1, %2, ... %9 replaced by the arguments (texts or integers), in whatever order
// the translation places them; any other % stands for itself.
template <typename... Args>
std::string fillIn(std::string_view pattern, const Args&... args) {
  const std::string texts[] = {detail::argText(args)..., std::string()};
  std::string out;
  detail::fillOne(out, pattern, texts, static_cast<int>(sizeof...(Args)));
  return out;
}

}  // namespace pavek
