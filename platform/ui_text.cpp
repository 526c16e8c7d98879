/*
 * Turns the interface's French texts into the user's language. The French text itself is the key:
 * tx looks it up in a catalogue parsed once from built-in bytes, and txn picks the singular or
 * plural before that lookup. The language is settled on first use unless setTextLanguage came
 * before.
 */
#include "platform/ui_text.h"

#include <atomic>

namespace pavek {

// po/en.po as built into the program (build/platform/english_catalogue_text.cpp).
extern const unsigned char kEnglishCatalogueText[];
extern const std::size_t kEnglishCatalogueTextSize;

namespace {

// -1 until decided, then a UiLanguage.
std::atomic<int> chosenLanguage{-1};

}  // namespace

const TextCatalogue& englishCatalogue() {
  static const TextCatalogue catalogue = TextCatalogue::fromPo(
      {reinterpret_cast<const char*>(kEnglishCatalogueText), kEnglishCatalogueTextSize});
  return catalogue;
}

UiLanguage textLanguage() {
  // Relaxed order is enough, as the value stands alone and guards no other data.
  int language = chosenLanguage.load(std::memory_order_relaxed);
  if (language < 0) {
    language = static_cast<int>(uiLanguage());
    chosenLanguage.store(language, std::memory_order_relaxed);
  }
  return static_cast<UiLanguage>(language);
}

void setTextLanguage(UiLanguage language) {
  chosenLanguage.store(static_cast<int>(language), std::memory_order_relaxed);
}

std::string tx(std::string_view french) {
  if (textLanguage() == UiLanguage::English) {
    if (const std::string* english = englishCatalogue().find(french)) return *english;
  }
  return std::string(french);
}

std::string txn(std::int64_t count, std::string_view frenchOne, std::string_view frenchMany) {
  // A count of 0 takes the second form in English but the first in French.
  if (textLanguage() == UiLanguage::English) return tx(count == 1 ? frenchOne : frenchMany);
  return std::string(count > 1 ? frenchMany : frenchOne);
}

void detail::fillOne(std::string& out, std::string_view pattern, const std::string* args,
                     int count) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A number above count, such as %3 with two arguments, stays as written. Inserted text is not
    // scanned again.
    if (pattern[i] == '%' && next >= '1' && next <= '9' && next - '1' < count) {
      out += args[next - '1'];
      ++i;
    } else {
      out += pattern[i];
    }
  }
}

}  // namespace pavek
