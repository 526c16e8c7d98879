// Entry names past the name field's 79 bytes: stored under a short form, rebuilt from the
// extra string by this program's reader, and read under the short form by a reader of the
// plain format.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "plain_set_reader.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

std::string backslashed(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return path;
}

class CliLongNames : public ::testing::Test {
 protected:
  // A file whose entry name (below src, "/" for "\") is name; its text names it.
  void add(const std::string& name) {
    const std::string text = "file " + std::to_string(files.size()) + "\n";
    work.writeFile("src/" + name, text);
    files[name] = text;
  }

  CliResult backup(const std::string& flags) {
    return runCli("backup " + flags + " --recurse --to " + quoted(work.join("out")) + " t",
                  work.join("src"));
  }

  TestDirectory work;
  std::map<std::string, std::string> files;  // entry name with "/" -> content
};

// A tree name of total bytes: "t/", 40 bytes of directory, 30 of directory, then the file.
std::string treeName(std::size_t total, char fill = 'd') {
  const std::string dirs = "t/" + std::string(40, fill) + "/" + std::string(30, 'e') + "/";
  return dirs + std::string(total - dirs.size() - 4, 'f') + ".txt";
}

TEST_F(CliLongNames, TreeNamesUpToTheLimitRoundTripAndReadUnderShortNamesElsewhere) {
  for (const std::size_t total : {79u, 80u, 120u, 130u}) add(treeName(total));
  // Same tail below different directories: their short forms would be the same.
  add(treeName(120, 'x'));
  add(treeName(120, 'y'));
  work.makeDirectory("out");
  const CliResult r = backup("--tree");
  ASSERT_EQ(r.status, 0) << r.err;

  // This program's reader: full names, and with --long the short one.
  const auto listed =
      listedRows(runCli("list --long " + quoted(work.join("out/pak.001")), work.path()).out);
  ASSERT_EQ(listed.size(), files.size());
  std::set<std::string> shortNames;
  for (const auto& cells : listed) {
    ASSERT_EQ(cells.size(), 8u);
    std::string name = cells[0];
    for (char& ch : name) {
      if (ch == '\\') ch = '/';
    }
    EXPECT_EQ(files.count(name), 1u) << cells[0];
    EXPECT_LE(cells[7].size(), 79u);
    if (cells[0].size() <= 79) {
      EXPECT_EQ(cells[7], cells[0]);
    }
    EXPECT_TRUE(shortNames.insert(cells[7]).second) << cells[7];
  }
  const CliResult restored =
      runCli("restore --tree " + quoted(work.join("out/pak.001")) + " " + quoted(work.join("back")),
             work.path());
  ASSERT_EQ(restored.status, 0) << restored.err;
  for (const auto& [name, text] : files) {
    const Bytes back = TestDirectory::readFile(work.join("back/" + name));
    EXPECT_EQ(std::string(back.begin(), back.end()), text) << name;
  }
  EXPECT_EQ(runCli("test " + quoted(work.join("out/pak.001")), work.path()).status, 0);

  // A reader of the plain format: every file present under a unique short name, and one file
  // more, the attribute record.
  auto plain = readPlainSet({TestDirectory::readFile(work.join("out/pak.001"))});
  ASSERT_EQ(plain.size(), files.size() + 1);
  EXPECT_EQ(plain.back().name, "~pavek-attributs-linux.bin");
  EXPECT_NE(plain.back().extra.find(";ATTRS=1"), std::string::npos);
  plain.pop_back();
  std::map<std::string, std::string> byText;
  for (const auto& [name, text] : files) byText[text] = name;
  std::set<std::string> seen;
  for (const PlainEntry& e : plain) {
    ASSERT_EQ(byText.count(e.text()), 1u) << e.name;
    const std::string full = backslashed(byText[e.text()]);
    EXPECT_TRUE(seen.insert(e.name).second) << e.name;
    if (full.size() <= 79) {
      EXPECT_EQ(e.name, full);
      EXPECT_EQ(e.extra.find("NAME="), std::string::npos) << e.extra;
    } else {
      EXPECT_EQ(e.name.rfind("~", 0), 0u) << e.name;
      // The file name is kept whole.
      EXPECT_EQ(e.name.substr(e.name.rfind('\\')), full.substr(full.rfind('\\'))) << e.name;
    }
  }
  // The 80-byte name: its first directory goes, a mark stands in its place, and the extra
  // string carries it beside the checksum.
  const std::string eighty = backslashed(treeName(80));
  const std::string head = eighty.substr(0, 43);  // "t\" and the 40-byte directory
  const auto it = std::find_if(plain.begin(), plain.end(), [&](const PlainEntry& e) {
    return e.text() == files[treeName(80)];
  });
  ASSERT_NE(it, plain.end());
  EXPECT_EQ(it->name, "~1\\" + eighty.substr(43));
  EXPECT_EQ(it->extra.substr(0, 6), "CRC32=");
  EXPECT_EQ(it->extra.substr(14), ";NAME=3:" + head);
}

TEST_F(CliLongNames, FileNamesWithoutTheTreeRoundTripAndAPastLimitNameIsRefused) {
  // Without --tree the entry name is the file name alone.
  const std::string tail(76, 'z');
  for (const std::size_t bytes : {79u, 80u, 120u, 130u}) {
    const std::string number = std::to_string(bytes);
    add("t/" + number + std::string(bytes - number.size() - 4, 'n') + ".txt");
  }
  // Two names that differ in their first byte only: their short forms would be the same.
  add("t/a/a" + std::string(53, 'c') + tail);
  add("t/b/b" + std::string(53, 'c') + tail);
  work.writeFile("src/t/" + std::string(131, 'o'), "too long\n");
  work.makeDirectory("out");
  // The plain form: beyond 130 bytes only the attribute record could say the name.
  const CliResult r = backup("--no-attributes");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("son nom dans le backup fait 131 octets, 130 au plus"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 fichier non sauvegardé"), std::string::npos) << r.err;

  const CliResult restored = runCli(
      "restore " + quoted(work.join("out/pak.001")) + " " + quoted(work.join("back")), work.path());
  ASSERT_EQ(restored.status, 0) << restored.err;
  for (const auto& [name, text] : files) {
    const std::string fileName = name.substr(name.rfind('/') + 1);
    const Bytes back = TestDirectory::readFile(work.join("back/" + fileName));
    EXPECT_EQ(std::string(back.begin(), back.end()), text) << fileName;
  }

  const auto plain = readPlainSet({TestDirectory::readFile(work.join("out/pak.001"))});
  ASSERT_EQ(plain.size(), files.size());
  std::set<std::string> names, texts;
  for (const PlainEntry& e : plain) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_EQ(e.name.find('\\'), std::string::npos) << e.name;
    texts.insert(e.text());
  }
  EXPECT_EQ(texts.size(), files.size());
  EXPECT_EQ(names.count("~1c" + tail), 1u);
  EXPECT_EQ(names.count("~2c" + tail), 1u);
}

}  // namespace
}  // namespace pavek::test
