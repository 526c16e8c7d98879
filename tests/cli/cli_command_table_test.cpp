// The command table is the one place the options of pavek-cli are declared: what the program
// prints of them, and the man page and the HTML help, must follow it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/text_flow.h"
#include "cli_runner.h"
#include "platform/ui_text.h"
#include "test_directory.h"

namespace pavek {
namespace {

using cli::Command;
using cli::commandTable;
using cli::Option;
using test::runCli;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether text names option as a whole word: "--null" is not named by "--nullable".
bool names(const std::string& text, std::string_view option) {
  for (std::size_t at = text.find(option); at != std::string::npos;
       at = text.find(option, at + 1)) {
    const std::size_t end = at + option.size();
    const char next = end < text.size() ? text[end] : ' ';
    if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-') return true;
  }
  return false;
}

// The man page writes every hyphen as \-.
std::string unescapedRoff(std::string text) {
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    text.erase(at, 1);
  }
  return text;
}

TEST(CliCommandTable, TheManPagesAndTheHtmlHelpNameEveryOption) {
  const std::string html =
      fileText(std::string(PAVEK_SOURCE_DIR) + "/resources/help/pavek-cli.html");
  ASSERT_FALSE(html.empty());
  // The French page and the English one beside it.
  for (const char* page : {"/packaging/man/pavek-cli.1.in", "/packaging/man/en/pavek-cli.1.in"}) {
    const std::string man = unescapedRoff(fileText(std::string(PAVEK_SOURCE_DIR) + page));
    ASSERT_FALSE(man.empty()) << page;
    for (const Command& command : commandTable()) {
      EXPECT_TRUE(names(man, command.name)) << page << ": " << command.name;
      for (const Option& option : command.options) {
        EXPECT_TRUE(names(man, option.name)) << page << ": " << command.name << " " << option.name;
      }
    }
  }
  for (const Command& command : commandTable()) {
    EXPECT_TRUE(names(html, command.name)) << "HTML help: " << command.name;
    for (const Option& option : command.options) {
      EXPECT_TRUE(names(html, option.name)) << "HTML help: " << command.name << " " << option.name;
    }
  }
}

// What the program prints: --help (also after a command, "test -h" included), the usage of a
// command line without a known command, and the error for an unknown option with the
// command's usage, each naming every option the table gives.
TEST(CliCommandTable, HelpAndUsageNameEveryOptionOfTheTable) {
  test::TestDirectory work;
  struct Case {
    std::string words;
    int status;
    bool toStdout;
  };
  const Case cases[] = {
      {"--help", 0, true},        {"-h", 0, true}, {"test -h", 0, true},
      {"backup --help", 0, true}, {"", 2, false},  {"frobnicate", 2, false},
  };
  for (const Case& c : cases) {
    const test::CliResult r = runCli(c.words, work.path());
    EXPECT_EQ(r.status, c.status) << c.words;
    const std::string& text = c.toStdout ? r.out : r.err;
    for (const Command& command : commandTable()) {
      EXPECT_TRUE(names(text, "pavek-cli " + std::string(command.name))) << c.words;
      for (const Option& option : command.options) {
        EXPECT_TRUE(names(text, option.name)) << c.words << ": " << option.name;
      }
    }
  }
  for (const Command& command : commandTable()) {
    const test::CliResult r = runCli(std::string(command.name) + " --frobnicate", work.path());
    EXPECT_EQ(r.status, 2) << command.name;
    EXPECT_NE(r.err.find("option inconnue --frobnicate"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: " + cli::HelpText::usage(command, 7)), std::string::npos) << r.err;
    for (const Option& option : command.options) {
      EXPECT_TRUE(names(r.err, option.name)) << command.name << ": " << option.name;
    }
  }
}

// A value-taking option at the end of the words lacks its value; "--" ends the options.
TEST(CliCommandTable, AMissingValueIsAUsageErrorAndDoubleDashEndsTheOptions) {
  test::TestDirectory work;
  const test::CliResult missing = runCli("list --code-file", work.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("l'option --code-file attend une valeur"), std::string::npos)
      << missing.err;
  // A word of one dash is an option mistyped, named as such, wherever it stands.
  for (const char* words : {"backup -q --to out a.txt", "backup --to out a.txt -q"}) {
    const test::CliResult dash = runCli(words, work.path());
    EXPECT_EQ(dash.status, 2) << words;
    EXPECT_NE(dash.err.find("pavek-cli backup : option inconnue -q (les options s'écrivent --NOM"),
              std::string::npos)
        << dash.err;
    EXPECT_EQ(dash.err.find("introuvable"), std::string::npos) << dash.err;
    EXPECT_FALSE(std::filesystem::exists(work.join("out"))) << words;
  }
  // Before the command, an option is named as one, not as a command.
  const test::CliResult first = runCli("--tree backup --to out a.txt", work.path());
  EXPECT_EQ(first.status, 2);
  EXPECT_NE(first.err.find("pavek-cli : --tree est une option : la commande vient d'abord"),
            std::string::npos)
      << first.err;
  // After "--", "-h" is a volume like any other word: no set there.
  const test::CliResult volume = runCli("test -- -h", work.path());
  EXPECT_EQ(volume.status, 2);
  EXPECT_EQ(volume.out.find("pavek-cli - "), std::string::npos) << volume.out;
}

// The example command lines of the help fit in a terminal of 80 columns, in both languages.
TEST(CliCommandTable, TheHelpsExamplesFitInEightyColumns) {
  const UiLanguage before = textLanguage();
  for (const UiLanguage language : {UiLanguage::French, UiLanguage::English}) {
    setTextLanguage(language);
    std::istringstream lines(cli::HelpText::full());
    std::string line;
    int examples = 0;
    while (std::getline(lines, line)) {
      if (line.find("pavek-cli ") == std::string::npos || line.find("/media/") == std::string::npos)
        continue;
      ++examples;
      // Characters, not bytes: the help is UTF-8.
      std::size_t columns = 0;
      for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_LT(columns, 80u) << line;
    }
    EXPECT_GE(examples, 3);
  }
  setTextLanguage(before);
}

// Every line the program prints of its help and usage fits a terminal of 80 columns, in
// both languages, and no French spacing starts or ends a line.
TEST(CliCommandTable, EveryLineOfTheHelpAndTheUsageFitsInEightyColumns) {
  const UiLanguage before = textLanguage();
  for (const UiLanguage language : {UiLanguage::French, UiLanguage::English}) {
    setTextLanguage(language);
    std::string texts = cli::HelpText::full();
    for (const Command& command : commandTable()) {
      texts += "usage: " + cli::HelpText::usage(command, 7) + "\n";
    }
    std::istringstream lines(texts);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(cli::TextFlow::columns(line), 80u) << line;
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      for (const char* leaning : {": ", "; ", "» "}) {
        EXPECT_NE(line.compare(start, 2, leaning), 0) << line;
      }
      EXPECT_FALSE(line.ends_with("«")) << line;
    }
    EXPECT_GT(count, 150);
  }
  setTextLanguage(before);
}

// The help of a name tells the length the format gives long names.
TEST(CliCommandTable, TheHelpTellsTheLengthOfANameAsTheManPageDoes) {
  const std::string help = cli::HelpText::full();
  EXPECT_NE(help.find("130 octets au plus (79 avec --no-checksums)"), std::string::npos);
  EXPECT_EQ(help.find("tient en 79 octets au plus"), std::string::npos);
}

// The help of --threads tells the default and the bound of N as the man page does.
TEST(CliCommandTable, TheHelpTellsTheBoundOfThreadsAsTheManPageDoes) {
  const std::string help = cli::HelpText::full();
  const std::string man = fileText(std::string(PAVEK_SOURCE_DIR) + "/packaging/man/pavek-cli.1.in");
  for (const char* text : {"un par cœur, 8 au plus", "N vaut 64 au plus, 1 : aucun"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text << " in:\n" << help;
    EXPECT_NE(man.find(text), std::string::npos) << text;
  }
}

// Every text of the table has its English form, and --help in English keeps no French.
TEST(CliCommandTable, EveryTextOfTheHelpHasItsEnglishForm) {
  for (const Command& command : commandTable()) {
    for (const std::string_view text : {command.help, command.helpAfter}) {
      if (!text.empty()) {
        EXPECT_NE(englishCatalogue().find(text), nullptr) << text;
      }
    }
    for (const Option& option : command.options) {
      if (!option.help.empty()) {
        EXPECT_NE(englishCatalogue().find(option.help), nullptr) << option.help;
      }
    }
  }
  const UiLanguage before = textLanguage();
  setTextLanguage(UiLanguage::English);
  const std::string help = cli::HelpText::full();
  setTextLanguage(before);
  for (const char* french : {"é", "è", "à", "ê", "ç", " : ", " ; "}) {
    EXPECT_EQ(help.find(french), std::string::npos) << french << " in:\n" << help;
  }
}

}  // namespace
}  // namespace pavek
