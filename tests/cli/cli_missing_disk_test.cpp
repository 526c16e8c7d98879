#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Without a terminal nobody can insert a missing middle disk: restore and test ask for it
// once and name the volume that is missing; each entry stored on it is then named as not
// restored (not checked) without asking again, and the entries of the other disks are taken;
// exit 1.
TEST(CliMissingDisk, AMiddleDiskIsAskedForOnceAndItsEntriesAreNamed) {
  TestDirectory work;
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    work.writeFile("src/tree/f" + std::to_string(100 + i) + ".bin",
                   noise(9000, static_cast<std::uint32_t>(i)));
  }
  const std::string out = work.makeDirectory("out");
  ASSERT_EQ(runCli("backup --recurse --tree --quiet --disk-size 65536 --to " + test::quoted(out) +
                       " tree",
                   work.join("src"))
                .status,
            0);
  std::string last;
  for (const auto& e : fs::directory_iterator(out)) last = std::max(last, e.path().string());
  ASSERT_GE(last, out + "/pak.005");
  // The files whose data runs onto disk 4, by the place list gives each.
  const CliResult listed = runCli("list " + test::quoted(last), work.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::set<std::string> onFour;
  for (const auto& row : listedRows(listed.out)) {
    ASSERT_GE(row.size(), 6u);
    const int volume = std::stoi(row[4]);
    const long end = std::stol(row[5]) + std::stol(row[2]);
    if (volume == 4 || (volume == 3 && end > 65536)) onFour.insert(row[0]);
  }
  ASSERT_GE(onFour.size(), 3u) << listed.out;
  const std::string missing = out + "/pak.004";
  fs::remove(missing);

  struct Case {
    std::string words;
    std::string refusal;
    std::string entryLine;
  };
  const Case cases[] = {
      {"restore --tree " + test::quoted(last) + " " + test::quoted(work.join("rest")),
       "ses entrées ne sont pas restaurées", " n'est pas restauré : le disk 4 manque."},
      {"test " + test::quoted(last), "ses entrées ne sont pas vérifiées",
       " n'est pas vérifié : le disk 4 manque."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const CliResult r = runCli(c.words, work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(occurrences(r.err, "Veuillez insérer le disk 4."), 1u) << r.err;
    EXPECT_EQ(occurrences(r.err, "Requete : "), 1u) << r.err;
    EXPECT_NE(r.err.find("Requete : disk introuvable (" + missing +
                         ") et aucun terminal pour le demander ; " + c.refusal + "."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(occurrences(r.err, c.entryLine), onFour.size()) << r.err;
    for (const std::string& name : onFour) {
      EXPECT_NE(r.err.find("Erreur : " + name + c.entryLine), std::string::npos) << name;
    }
  }
  // Every file of the other disks came back whole.
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".bin";
    if (onFour.count("tree\\" + name) != 0) {
      EXPECT_FALSE(fs::exists(work.join("rest/tree/" + name))) << name;
    } else {
      EXPECT_EQ(TestDirectory::readFile(work.join("rest/tree/" + name)),
                noise(9000, static_cast<std::uint32_t>(i)))
          << name;
    }
  }
}

}  // namespace
}  // namespace pavek::test
