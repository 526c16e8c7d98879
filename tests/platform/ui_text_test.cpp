/*
 * Checks translated texts from the parser up: PO text becomes a catalogue, patterns take their
 * arguments, and the chosen language decides what tx and txn return. The last tests turn to the
 * shipped English catalogue, first for its own consistency, then against the literals found by
 * scanning the program's sources under PAVEK_SOURCE_DIR. The text language is state shared by the
 * whole process, so tests change it only through a guard that puts it back.
 */
#include "platform/ui_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace pavek {
namespace {

// Sets whichever language it is given, French as well, and restores the previous one when its
// scope ends, even if an assertion leaves the test early.
class EnglishTexts {
 public:
  explicit EnglishTexts(UiLanguage language) : before_(textLanguage()) {
    setTextLanguage(language);
  }
  ~EnglishTexts() { setTextLanguage(before_); }

 private:
  UiLanguage before_;
};

TEST(TextCatalogue, ReadsPoEntriesWithTheirContinuationsAndEscapes) {
  const auto catalogue = TextCatalogue::fromPo(
      "# a comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "#: engine/x.cpp\n"
      "msgid \"Veuillez insérer le disk %1.\"\n"
      "msgstr \"Please insert disk %1.\"\n"
      "\n"
      "msgid \"\"\n"
      "\"deux\\n\"\n"
      "  \"lignes \\\"citées\\\" \\\\ fin\"\n"
      "msgstr \"two\\n\" \n"
      "\"lines\"\n"
      "msgctxt \"ignored\"\n"
      "msgid \"pas encore traduit\"\n"
      "msgstr \"\"\n"
      "msgid \"dernier\"\n"
      "msgstr \"last\"");
  // Five msgid/msgstr pairs have a non-empty id or a header: the header is dropped and four
  // remain, in file order. The second entry also starts with an empty msgid, but its continuation
  // lines give it a text, so only the joined id can tell it from the header.
  ASSERT_EQ(catalogue.entries().size(), 4u);  // the header is no entry
  ASSERT_NE(catalogue.find("Veuillez insérer le disk %1."), nullptr);
  EXPECT_EQ(*catalogue.find("Veuillez insérer le disk %1."), "Please insert disk %1.");
  ASSERT_NE(catalogue.find("deux\nlignes \"citées\" \\ fin"), nullptr);
  EXPECT_EQ(*catalogue.find("deux\nlignes \"citées\" \\ fin"), "two\nlines");
  // An untranslated entry stays in entries(), here at index 2, but find() treats it as absent.
  EXPECT_EQ(catalogue.find("pas encore traduit"), nullptr);
  EXPECT_EQ(catalogue.entries()[2].second, "");
  ASSERT_NE(catalogue.find("dernier"), nullptr);  // no newline at the end
  EXPECT_EQ(*catalogue.find("dernier"), "last");
  EXPECT_EQ(catalogue.find(""), nullptr);
}

TEST(UiText, FillPutsEachArgumentWhereThePatternSays) {
  EXPECT_EQ(fillIn("%1 de %2", "a", 3), "a de 3");
  EXPECT_EQ(fillIn("%2 of %1", "a", 3), "3 of a");
  // A percent sign is special only before a digit: the one after "100" and the one after "%1" both
  // stay.
  EXPECT_EQ(fillIn("100 % : %1%", std::string("x")), "100 % : x%");
  EXPECT_EQ(fillIn("%1 %3", "a"), "a %3");  // no third argument: left as it is
  EXPECT_EQ(fillIn("%1%1", -2), "-2-2");
  EXPECT_EQ(fillIn("fin %"), "fin %");
}

constexpr std::string_view kOne = "%1 fichier non sauvegardé";
constexpr std::string_view kMany = "%1 fichiers non sauvegardés";

TEST(UiText, EnglishWhenChosenFrenchOtherwiseAndFrenchWhenNoTranslation) {
  {
    EnglishTexts english(UiLanguage::English);
    EXPECT_EQ(tx("Veuillez insérer le disk %1."), "Please insert disk %1.");
    EXPECT_EQ(tx("un texte que le catalogue n'a pas"), "un texte que le catalogue n'a pas");
    // txn only picks the pattern and leaves %1 for fillIn. The count follows the rule of the
    // language shown: zero is plural in English but singular in French, as the French half below
    // expects.
    EXPECT_EQ(txn(0, kOne, kMany), "%1 files not saved");
    EXPECT_EQ(txn(1, kOne, kMany), "%1 file not saved");
    EXPECT_EQ(txn(2, kOne, kMany), "%1 files not saved");
  }
  EnglishTexts french(UiLanguage::French);
  EXPECT_EQ(tx("Veuillez insérer le disk %1."), "Veuillez insérer le disk %1.");
  EXPECT_EQ(txn(0, kOne, kMany), kOne);
  EXPECT_EQ(txn(1, kOne, kMany), kOne);
  EXPECT_EQ(txn(2, kOne, kMany), kMany);
}

// A multiset ignores order but keeps repeats: "%1 de %2" equals "%2 of %1", while "%1%1" differs
// from "%1".
std::multiset<std::string> placeholders(const std::string& text) {
  std::multiset<std::string> found;
  // Written as i + 1 < size() because size() - 1 would wrap around on an empty text.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') {
      found.insert(text.substr(i, 2));
    }
  }
  return found;
}

// What ships: every French text has its English form, with the same places for what is put in.
TEST(EnglishCatalogue, EveryEntryIsTranslatedWithTheSamePlaceholders) {
  const auto& entries = englishCatalogue().entries();
  // A floor on the count, since an empty catalogue would pass the loop below without checking
  // anything.
  EXPECT_GT(entries.size(), 50u);
  std::set<std::string> seen;
  for (const auto& [french, english] : entries) {
    EXPECT_FALSE(english.empty()) << "not translated: " << french;
    EXPECT_TRUE(seen.insert(french).second) << "twice: " << french;
    EXPECT_EQ(placeholders(french), placeholders(english)) << french << " / " << english;
    EXPECT_EQ(french.ends_with('\n'), english.ends_with('\n')) << "line end differs: " << french;
  }
}

// Adjacent string literals from at, with their C escapes read; nullopt when there is none or
// what follows them is not the end of an argument. at is left after them.
std::optional<std::string> literals(const std::string& source, std::size_t& at) {
  std::string text;
  bool any = false;
  for (;;) {
    while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
    if (at >= source.size() || source[at] != '"') break;
    any = true;
    for (++at; at < source.size() && source[at] != '"'; ++at) {
      if (source[at] == '\\' && at + 1 < source.size()) {
        const char c = source[++at];
        // Only \n and \t change value; any other escaped character stands for itself, so \" gives
        // a quote and does not end the literal.
        text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        text += source[at];
      }
    }
    // Steps over the closing quote. After an unterminated literal, at ends one past size(), which
    // is why the bounds checks use >=.
    ++at;
  }
  // A literal followed by anything but a comma or a closing parenthesis is only part of an
  // expression, as in tx("a" + b), and is refused.
  if (!any || at >= source.size() || (source[at] != ',' && source[at] != ')')) return std::nullopt;
  return text;
}

// The French texts passed to tx() and txn() as literals in the Qt-free sources.
std::vector<std::pair<std::string, std::string>> markedTexts() {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> found;
  for (const char* folder : {"engine", "commands", "selection", "platform", "cli"}) {
    for (const auto& file : fs::directory_iterator(fs::path(PAVEK_SOURCE_DIR) / folder)) {
      const auto extension = file.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      const std::string where = std::string(folder) + "/" + file.path().filename().string();
      for (std::size_t at = source.find("tx"); at != std::string::npos;
           at = source.find("tx", at + 1)) {
        // Skips a "tx" that ends a longer identifier, such as ctx(.
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) {
          continue;
        }
        const bool plural = source.compare(at, 4, "txn(") == 0;
        if (!plural && source.compare(at, 3, "tx(") != 0) continue;
        std::size_t next = at + (plural ? 4 : 3);
        if (plural) {
          // Past the count, to the comma at its own depth.
          int depth = 0;
          // In txn(count(a, b), "x", "y") the comma between a and b is at depth 1 and is passed
          // over; the scan stops at the one before "x".
          while (next < source.size() && !(depth == 0 && source[next] == ',')) {
            depth += source[next] == '(' ? 1 : source[next] == ')' ? -1 : 0;
            ++next;
          }
          ++next;
        }
        auto first = literals(source, next);
        // The argument is no plain literal, as in a declaration or a call given a variable, so
        // there is no text to look up.
        if (!first) continue;
        found.emplace_back(where, *first);
        // Success leaves next on the comma or parenthesis, so this index is in range and the
        // plural form starts just after it.
        if (plural && source[next] == ',') {
          ++next;
          if (auto second = literals(source, next)) found.emplace_back(where, *second);
        }
      }
    }
  }
  return found;
}

TEST(EnglishCatalogue, EveryTextTheSourcesMarkHasItsEntry) {
  const auto marked = markedTexts();
  // Guards against a scan that finds too little and so proves nothing.
  EXPECT_GT(marked.size(), 30u);
  for (const auto& [where, french] : marked) {
    // find() also gives null for an empty translation, so a marked text needs more than a bare
    // msgid.
    EXPECT_NE(englishCatalogue().find(french), nullptr) << where << ": " << french;
  }
}

}  // namespace
}  // namespace pavek
