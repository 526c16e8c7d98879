// pavek-cli speaks the desktop's language: English when it is English, French (its own
// texts) everywhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// The locale variables of the pavek-cli runs while it lives: LANG as given (unset when
// nullptr), those that outrank it unset; the test's own come back after.
class DesktopLanguage {
 public:
  explicit DesktopLanguage(const char* lang) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied into a string because a later setenv or unsetenv may invalidate the
      // pointer getenv returned. nullopt keeps "unset" apart from "set but empty", so the
      // destructor can restore either state.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    // This has to follow the loop, which also clears LANG. With nullptr all four names stay unset.
    if (lang != nullptr) ::setenv("LANG", lang, 1);
  }
  ~DesktopLanguage() {
    // saved_ was filled in kNames order, so index i pairs each saved value with its variable.
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  // A copy would put the variables back a second time, possibly in the middle of another case.
  DesktopLanguage(const DesktopLanguage&) = delete;
  DesktopLanguage& operator=(const DesktopLanguage&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliLanguage, EnglishOnAnEnglishDesktopFrenchEverywhereElse) {
  TestDirectory work;
  work.writeFile("src/a.txt", "alpha\n");
  work.writeFile("src/b.txt", "beta beta\n");
  work.makeDirectory("out");
  // The run starts in src, so the entries are plain a.txt and b.txt, the name the damage messages
  // below expect. It precedes the language cases, so only its status is checked, not its text.
  const CliResult made =
      runCli("backup --to " + quoted(work.join("out")) + " a.txt b.txt", work.join("src"));
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string last = quoted(work.join("out/pak.001"));
  // The same set with a byte of a.txt's data changed: its checksum no longer matches.
  std::string bytes = readOutput(work.join("out/pak.001"));
  // Finding the text relies on the volume holding a.txt's data as is. The assertion stops the test
  // before npos could be used as an index.
  const std::size_t data = bytes.find("alpha\n");
  ASSERT_NE(data, std::string::npos);
  // One byte is replaced by another, "alpha" becoming "Alpha", so the volume keeps its length and
  // everything after it stays in place.
  bytes[data] = 'A';
  work.writeFile("damaged/pak.001", bytes);
  const std::string damaged = quoted(work.join("damaged/pak.001"));

  struct Case {
    const char* lang;
    bool english;
  };
  // "C" and an unset LANG count as not English, so they expect French just like fr_FR and de_DE.
  const Case cases[] = {
      {"en_US.UTF-8", true},  {"en_GB", true}, {"fr_FR.UTF-8", false},
      {"de_DE.UTF-8", false}, {"C", false},    {nullptr, false},
  };
  for (const Case& c : cases) {
    // The object must be named: a temporary would restore the variables at the end of this
    // statement, before the runs below.
    const DesktopLanguage language(c.lang);
    const std::string shown = c.lang != nullptr ? c.lang : "(unset)";
    const bool en = c.english;

    const CliResult help = runCli("--help", work.path());
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means the help begins
    // with this line.
    EXPECT_EQ(help.out.rfind(en ? "pavek-cli - PAVEK Backup/Restore without a window\n"
                                : "pavek-cli - PAVEK Backup/Restore sans fenêtre\n",
                             0),
              0u)
        << shown << "\n"
        << help.out;
    EXPECT_TRUE(has(help.out, en ? "[--exclude PATTERN]..." : "[--exclude MOTIF]...")) << shown;
    EXPECT_TRUE(has(help.out, en ? "Exit: 0 all is done;" : "Sortie : 0 tout est fait ;")) << shown;

    const CliResult usage = runCli("list --frobnicate", work.path());
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(has(usage.err, en ? "pavek-cli list: unknown option --frobnicate\n"
                                  : "pavek-cli list : option inconnue --frobnicate\n"))
        << shown << "\n"
        << usage.err;
    // The usage line is expected in the same words in both languages.
    EXPECT_TRUE(has(usage.err, "usage: pavek-cli list [--long|--verbose]")) << usage.err;

    const CliResult missing = runCli("list nothing.001", work.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(has(missing.err, en ? "nothing.001 is not found: give the last volume"
                                    : "nothing.001 est introuvable : donnez le dernier"))
        << shown << "\n"
        << missing.err;

    EXPECT_EQ(missing.err.rfind(en ? "Error: " : "Erreur : ", 0), 0u) << missing.err;

    const CliResult tested = runCli("test " + last, work.path());
    EXPECT_EQ(tested.status, 0) << tested.err;
    // The whole of err is compared, so a successful test must write nothing there but the count.
    EXPECT_EQ(tested.err,
              en ? "2 entries checked, 0 in error.\n" : "2 entrées vérifiées, 0 en erreur.\n")
        << shown;

    // What the reader tells of a damaged entry, what the command adds, and the count.
    const CliResult bad = runCli("test " + damaged, work.path());
    // A damaged entry gives status 1, while a bad option or a volume not found gives 2 above.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, en ? "ERROR: The file a.txt is damaged, it is not restored.\n"
                            "Error: a.txt is not intact.\n"
                            "2 entries checked, 1 in error.\n"
                          : "ERREUR : Le fichier a.txt est endommagé, il n'est pas restauré.\n"
                            "Erreur : a.txt n'est pas intact.\n"
                            "2 entrées vérifiées, 1 en erreur.\n")
        << shown;
  }
}

}  // namespace
}  // namespace pavek::test
