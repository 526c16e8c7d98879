// What users of backup tools expect of pavek-cli: restore --times and --keep-existing, backup
// --compress-each and --no-checksums, list --long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Each line is 8 bytes and the text repeats every ten lines, so it compresses well: 400 lines make
// 3200 bytes.
Bytes lines(int count) {
  std::string t;
  for (int i = 0; i < count; ++i) t += "ligne " + std::to_string(i % 10) + "\n";
  return text(t);
}

// CRC-32 as gzip defines it, bit by bit.
std::uint32_t crcByHand(const Bytes& bytes) {
  // The register starts with all bits set and is inverted at the end, with the polynomial in its
  // bit-reversed form since bits are taken lowest first. An empty input therefore gives 0, which
  // is what the empty tree/z.dat has to show. Computing it here keeps the expected value
  // independent of the program under test.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

std::time_t modified(const std::string& path) {
  // The structure starts zeroed, so when stat fails the function returns 0 rather than a random
  // time. EXPECT is needed because an ASSERT cannot be used in a function that returns a value.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtime;
}

void setModified(const std::string& path, std::time_t seconds) {
  // The first element is the access time and the second the modification time. The nanoseconds
  // stay 0, so comparing whole seconds later is exact.
  struct timespec times[2]{};
  times[0].tv_sec = seconds;
  times[1].tv_sec = seconds;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Cells of each line of `list`, by entry name.
std::map<std::string, std::vector<std::string>> listed(const std::string& out) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = tabCells(line);
    // Keyed by the first cell, so a name listed twice would leave one row; tests that count rows
    // would notice.
    if (!cells.empty()) rows[cells[0]] = cells;
  }
  return rows;
}

// Saves one small tree with the flags a test asks for, then restores, lists or inspects the set.
// backup, restore and list share the folders out and rest under work, so backup has to run first
// and each new backup replaces the set before it.
class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The contents and their order matter: a.txt shrinks, b.bin is noise that does not, and c.txt
    // would shrink again after it, which tells --compress from --compress-each. d.txt lies one
    // folder deeper and z.dat is empty. This is a vector, not a map, because files[0] is used as
    // a.txt.
    files = {{"tree/a.txt", lines(400)},
             {"tree/b.bin", noise(3000, 9)},
             {"tree/c.txt", lines(300)},
             {"tree/sub/d.txt", text("deep\n")},
             {"tree/z.dat", {}}};
    for (const auto& [name, bytes] : files) work.writeFile("src/" + name, bytes);
    // The times all differ and lie in the past, so a restored one cannot be mistaken for another
    // file's or for the moment of the restore.
    times = {{"tree/a.txt", 1000000000},
             {"tree/b.bin", 1234567890},
             {"tree/c.txt", 946684800},
             {"tree/sub/d.txt", 86400},
             {"tree/z.dat", 1700000000}};
    // This has to follow the writing of the files, which would set their times to now.
    for (const auto& [name, seconds] : times) setModified(work.join("src/" + name), seconds);
    ::chmod(work.join("src/tree/c.txt").c_str(), 0444);
    // The code file lies outside src/tree, so it is never part of the backup.
    work.writeFile("code", "Kx9\n");
  }

  void backup(const std::string& flags) {
    // The folder has to start empty: a second set named pak in the same folder is refused.
    TestDirectory::removeTree(work.join("out"));
    work.makeDirectory("out");
    const CliResult r =
        runCli("backup --tree --recurse " + flags + " --to " + quoted(work.join("out")) + " tree",
               work.join("src"));
    // A failure here ends only this helper, and the calling test goes on.
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // The folder rest is not cleared here, so that a test can put files there beforehand. One that
  // needs a fresh start removes it itself.
  CliResult restore(const std::string& flags) {
    return runCli("restore --tree " + flags + " " + quoted(work.join("out/pak.001")) + " " +
                      quoted(work.join("rest")),
                  work.path());
  }

  CliResult list(const std::string& flags = "--long") {
    return runCli("list " + flags + " " + quoted(work.join("out/pak.001")), work.path());
  }

  // The name has to be spelled as in files, with slashes. One that is not there matches nothing
  // and so checks nothing.
  void expectRestored(const std::string& name) {
    for (const auto& [file, bytes] : files) {
      if (file == name) {
        EXPECT_TRUE(TestDirectory::readFile(work.join("rest/" + file)) == bytes) << file;
      }
    }
  }

  TestDirectory work;
  std::vector<std::pair<std::string, Bytes>> files;
  std::map<std::string, std::time_t> times;
};

TEST_F(CliOptions, TimesSetsEachRestoredFilesModificationTime) {
  struct Case {
    std::string backupFlags;
    std::string restoreFlags;
    bool storedTimes;
  };
  // A protected set needs the code at restore as well, so the same words go into both commands.
  const std::string code = " --code-file " + quoted(work.join("code"));
  const Case cases[] = {
      {"", "--times", true},
      {"--compress-each", "--times", true},
      {"--protect" + code, "--times" + code, true},
      // The plain form carries no times a restore gives back unasked.
      {"--no-attributes", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backupFlags + " / " + c.restoreFlags);
    backup(c.backupFlags);
    TestDirectory::removeTree(work.join("rest"));
    const std::time_t before = std::time(nullptr);
    const CliResult r = restore(c.restoreFlags);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& [name, seconds] : times) {
      SCOPED_TRACE(name);
      expectRestored(name);
      const std::time_t got = modified(work.join("rest/" + name));
      if (c.storedTimes) {
        EXPECT_EQ(got, seconds);
      } else {
        // Every saved time is years old, so a time no earlier than the start of the restore shows
        // that the stored one was not applied. Five seconds are allowed for clocks that differ
        // slightly.
        EXPECT_GE(got, before - 5);
      }
    }
    // The read-only file stays read-only with its time set.
    struct stat st {};
    ::stat(work.join("rest/tree/c.txt").c_str(), &st);
    // 0200 is the owner's write bit. Setting the time must not leave the file writable.
    EXPECT_EQ(st.st_mode & 0200, 0u);
  }
}

TEST_F(CliOptions, KeepExistingLeavesWhatIsThereAndSaysSo) {
  struct Case {
    std::string backupFlags;
    std::string restoreFlags;
    bool kept;
  };
  // Each restore mode is tried on a set with raw entries and on one where a.txt is compressed,
  // since both kinds of entry have to be left alone or overwritten alike.
  const Case cases[] = {
      {"", "--keep-existing", true},
      {"--compress-each", "--keep-existing", true},
      {"", "", false},
      {"--compress-each", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backupFlags + " / " + c.restoreFlags);
    backup(c.backupFlags);
    TestDirectory::removeTree(work.join("rest"));
    work.writeFile("rest/tree/a.txt", "mine\n");       // compressed with --compress-each
    work.writeFile("rest/tree/b.bin", "also mine\n");  // always raw
    const CliResult r = restore(c.restoreFlags);
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --keep-existing the saved content replaces the file that was there.
    const std::string a =
        c.kept ? "mine\n" : std::string(files[0].second.begin(), files[0].second.end());
    EXPECT_TRUE(TestDirectory::readFile(work.join("rest/tree/a.txt")) == text(a));
    if (c.kept) {
      EXPECT_TRUE(TestDirectory::readFile(work.join("rest/tree/b.bin")) == text("also mine\n"));
      EXPECT_NE(r.err.find("tree\\a.txt existe déjà, il est laissé tel quel."), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("tree\\b.bin existe déjà, il est laissé tel quel."), std::string::npos);
    } else {
      expectRestored("tree/b.bin");
      EXPECT_EQ(r.err.find("existe déjà"), std::string::npos) << r.err;
    }
    // These three were not in rest beforehand, so they are restored whether or not existing files
    // are kept.
    for (const char* name : {"tree/c.txt", "tree/sub/d.txt", "tree/z.dat"}) expectRestored(name);
  }
}

TEST_F(CliOptions, CompressEachTriesEveryFileWhereCompressStopsAtTheFirstThatDoesNotShrink) {
  struct Case {
    std::string flags;
    std::map<std::string, std::string> methods;
  };
  // "1" marks a compressed entry and "0" a raw one. With --compress, b.bin does not shrink, so
  // c.txt after it stays raw although it would have. With --compress-each, only b.bin itself stays
  // raw, and giving both flags acts like --compress-each.
  const Case cases[] = {
      {"", {{"tree\\a.txt", "0"}, {"tree\\b.bin", "0"}, {"tree\\c.txt", "0"}}},
      {"--compress", {{"tree\\a.txt", "1"}, {"tree\\b.bin", "0"}, {"tree\\c.txt", "0"}}},
      {"--compress-each", {{"tree\\a.txt", "1"}, {"tree\\b.bin", "0"}, {"tree\\c.txt", "1"}}},
      {"--compress --compress-each",
       {{"tree\\a.txt", "1"}, {"tree\\b.bin", "0"}, {"tree\\c.txt", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    backup(c.flags);
    const auto rows = listed(list("").out);
    for (const auto& [name, method] : c.methods) {
      // This has to stop the test, as rows.at below throws for a name that is not listed.
      ASSERT_EQ(rows.count(name), 1u) << name;
      EXPECT_EQ(rows.at(name)[3], method) << name;
    }
    // However the entries were stored, the content has to come back the same and the test command
    // has to accept the set.
    TestDirectory::removeTree(work.join("rest"));
    EXPECT_EQ(restore("").status, 0);
    for (const auto& [name, bytes] : files) expectRestored(name);
    EXPECT_EQ(runCli("test " + quoted(work.join("out/pak.001")), work.path()).status, 0);
  }
}

TEST_F(CliOptions, ListLongShowsEachEntrysChecksumAndNoChecksumsWritesThePlainForm) {
  for (const bool checksums : {true, false}) {
    SCOPED_TRACE(checksums);
    // The plain form: no attribute record beside the entries.
    backup(checksums ? "--no-attributes" : "--no-checksums");
    const auto rows = listed(list().out);
    ASSERT_EQ(rows.size(), files.size());
    for (const auto& [name, bytes] : files) {
      std::string entry = name;
      // The catalogue separates folders with backslashes, so tree/sub/d.txt is listed as
      // tree\sub\d.txt.
      for (char& ch : entry) {
        if (ch == '/') ch = '\\';
      }
      ASSERT_EQ(rows.count(entry), 1u) << entry;
      const auto& cells = rows.at(entry);
      // The six usual columns plus two: the checksum in cell 6 and the long name in cell 7.
      ASSERT_EQ(cells.size(), 8u);
      EXPECT_EQ(cells[7], entry);  // a short name is stored as it is
      // "CRC32=" and eight padded hex digits make 14 characters, so 16 bytes hold them with the
      // closing zero.
      char field[16];
      std::snprintf(field, sizeof field, "CRC32=%08x", static_cast<unsigned>(crcByHand(bytes)));
      EXPECT_EQ(cells[6], checksums ? std::string(field) : "-") << entry;
    }
    // Without --long the listing keeps its six columns.
    for (const auto& [name, cells] : listed(list("").out)) EXPECT_EQ(cells.size(), 6u) << name;
    // The end record: 53 bytes in the plain form, 14 more for "CRC32=xxxxxxxx".
    const Bytes last = TestDirectory::readFile(work.join("out/pak.001"));
    // The record's length is stored low byte first, ten bytes before the end of the file. Counting
    // back by it gives the start of the record.
    const std::size_t length = last[last.size() - 10] | (last[last.size() - 9] << 8);
    EXPECT_EQ(length, checksums ? 67u : 53u);
    EXPECT_EQ(last[last.size() - length], 0);  // no code
    // The second byte begins the checksum string: the C of "CRC32=", or at once the closing zero
    // when there is none.
    EXPECT_EQ(last[last.size() - length + 1], checksums ? 'C' : 0);
    // Each entry record of the raw catalogue: name, 0, extra string, 0, locator, status.
    const std::size_t locator = last.size() - length + 1 + (checksums ? 14 : 0) + 1;
    // Two bytes, low one first, are enough for the offset and the size here, as the files come to
    // only about 8600 bytes.
    const std::size_t offset = last[locator + 2] | (last[locator + 3] << 8);
    const std::size_t stored = last[locator + 6] | (last[locator + 7] << 8);
    ASSERT_EQ(last[locator + 10], 0);  // raw
    // Walks the catalogue record by record. The name and the extra string vary in length and are
    // found by their closing zeros; the rest of a record is fixed, so one wrong width would throw
    // off every record after it.
    std::size_t at = offset, entries = 0;
    while (at < offset + stored) {
      while (last[at] != 0) ++at;
      // Steps over the zero that ends the name, so extra is where the checksum string begins.
      const std::size_t extra = ++at;
      while (last[at] != 0) ++at;
      EXPECT_EQ(at - extra, checksums ? 14u : 0u);
      // The closing zero of the string, 11 bytes of locator and 30 of status.
      at += 1 + 11 + 30;
      ++entries;
    }
    // Landing exactly on the end, and not past it, confirms the widths used above.
    EXPECT_EQ(at, offset + stored);
    EXPECT_EQ(entries, files.size());
  }
}

// A set holding files named like its own volumes, restored into the folder it is read from:
// those entries are named as not restored and the volumes stay as they were; the others are
// restored, and the restore fails.
TEST(CliRestoreOverItsSet, NeverWritesOverAVolumeOfTheSetBeingRead) {
  for (const std::string form : {"", " --no-attributes"}) {
    SCOPED_TRACE(form);
    TestDirectory work;
    work.writeFile("src/pak.001", "not a volume\n");
    work.writeFile("src/PAK.002", "nor this\n");
    work.writeFile("src/other.txt", "kept\n");
    // 9000 bytes in volumes of 4096 need at least three, so the set has volumes numbered 001 and
    // 002 for the saved files to clash with.
    work.writeFile("src/big.bin", std::string(9000, 'b'));
    work.makeDirectory("set");
    ASSERT_EQ(runCli("backup --disk-size 4096" + form + " --to " + quoted(work.join("set")) +
                         " pak.001 PAK.002 other.txt big.bin",
                     work.join("src"))
                  .status,
              0);
    // Every volume is remembered before the restore, so that the whole set can be compared
    // afterwards and not only the two volumes whose names clash.
    std::map<std::string, std::vector<std::uint8_t>> before;
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join("set"))) {
      before[e.path().filename().string()] = TestDirectory::readFile(e.path().string());
      last = std::max(last, e.path().string());
    }
    ASSERT_GE(before.size(), 3u);
    const CliResult r =
        runCli("restore " + test::quoted(last) + " " + quoted(work.join("set")), work.path());
    // Status 1 means that the restore ran but left something out, unlike the 2 of a refused
    // command.
    EXPECT_EQ(r.status, 1) << r.err;
    // PAK.002 differs from the volume pak.002 in case, yet it is held back too.
    for (const std::string name : {"pak.001", "PAK.002"}) {
      EXPECT_NE(r.err.find("Le fichier " + name +
                           " prendrait la place d'un volume du backup en cours de lecture"),
                std::string::npos)
          << r.err;
    }
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(TestDirectory::readFile(work.join("set/" + name)), bytes) << name;
    }
    EXPECT_EQ(TestDirectory::readFile(work.join("set/other.txt")),
              (std::vector<std::uint8_t>{'k', 'e', 'p', 't', '\n'}));
    EXPECT_TRUE(fs::exists(work.join("set/big.bin")));
  }
}

// Without the tree, entries of one name replace each other (the later wins, the format's rule):
// the backup says so at its end, the restore counts and names them and fails; with the tree
// nothing is replaced and nothing is said.
TEST(CliSameNames, ReplacedEntriesAreCountedAndNamed) {
  TestDirectory work;
  work.writeFile("src/d1/same.txt", "first\n");
  work.writeFile("src/d2/same.txt", "mid\n");
  work.writeFile("src/d3/same.txt", "last\n");
  work.writeFile("src/d1/copyright", "a\n");
  work.writeFile("src/d2/copyright", "b\n");
  work.writeFile("src/d1/alone.txt", "alone\n");
  work.makeDirectory("flat");
  work.makeDirectory("tree");
  const CliResult flat =
      runCli("backup --recurse --to " + quoted(work.join("flat")) + " d1 d2 d3", work.join("src"));
  EXPECT_EQ(flat.status, 0) << flat.err;
  EXPECT_NE(flat.err.find("sans --tree, 3 fichiers portent le nom d'un autre déjà sauvé"),
            std::string::npos)
      << flat.err;
  EXPECT_NE(flat.err.find(": copyright, same.txt"), std::string::npos) << flat.err;
  const CliResult restored = runCli(
      "restore " + quoted(work.join("flat/pak.001")) + " " + quoted(work.join("r1")), work.path());
  // The backup only warns and returns 0, as nothing is missing from the set. The restore returns
  // 1, as fewer files come out than were saved.
  EXPECT_EQ(restored.status, 1);
  EXPECT_NE(
      restored.err.find(
          "sans --tree, 3 fichiers en ont remplacé un autre du même nom : copyright, same.txt"),
      std::string::npos)
      << restored.err;
  // d3 is given last on the command line, so its file is the one that remains.
  EXPECT_EQ(TestDirectory::readFile(work.join("r1/same.txt")),
            (std::vector<std::uint8_t>{'l', 'a', 's', 't', '\n'}));

  const CliResult tree = runCli(
      "backup --recurse --tree --to " + quoted(work.join("tree")) + " d1 d2 d3", work.join("src"));
  EXPECT_EQ(tree.status, 0);
  EXPECT_EQ(tree.err.find("nom d'un autre"), std::string::npos) << tree.err;
  const CliResult whole =
      runCli("restore --tree " + quoted(work.join("tree/pak.001")) + " " + quoted(work.join("r2")),
             work.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err.find("remplacé"), std::string::npos) << whole.err;
}

// A refusal that a link in DEST causes says which link it is: one on the way to the entry, or
// one where the file would go; nothing is written through it, in both forms of the set.
TEST(CliRestoreThroughALink, TheRefusalNamesTheLink) {
  for (const std::string form : {"", " --no-attributes"}) {
    SCOPED_TRACE(form);
    // Made anew for each form, so links and files from the first round cannot affect the second.
    TestDirectory work;
    work.writeFile("src/tree/a.txt", "alpha\n");
    work.writeFile("src/tree/sub/b.txt", "beta\n");
    work.writeFile("outside.txt", "kept\n");
    work.makeDirectory("elsewhere");
    ASSERT_EQ(
        runCli("backup --tree --recurse" + form + " --to " + quoted(work.join("out")) + " tree",
               work.join("src"))
            .status,
        0);
    const std::string set = quoted(work.join("out/pak.001"));
    // A link on the way: DEST/tree leads elsewhere.
    work.makeDirectory("d1");
    // If the link were followed, the whole tree would land in elsewhere, which is why that folder
    // has to be empty afterwards.
    ASSERT_EQ(::symlink(work.join("elsewhere").c_str(), work.join("d1/tree").c_str()), 0);
    CliResult r = runCli("restore --tree " + set + " " + quoted(work.join("d1")), work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(work.join("d1/tree") + " est un lien symbolique, qui n'est jamais suivi"),
              std::string::npos)
        << r.err;
    // The link must be named as the cause, and not reported as some other item that already has
    // the name.
    EXPECT_EQ(r.err.find("un autre élément porte déjà ce nom"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(work.join("elsewhere")));
    // A link where the file would go.
    work.makeDirectory("d2/tree");
    ASSERT_EQ(::symlink(work.join("outside.txt").c_str(), work.join("d2/tree/a.txt").c_str()), 0);
    r = runCli("restore --tree " + set + " " + quoted(work.join("d2")), work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("lien"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tree\\a.txt"), std::string::npos) << r.err;
    // Both ends are checked: the file behind the link keeps its content, and the link has not been
    // replaced by a regular file.
    EXPECT_EQ(TestDirectory::readFile(work.join("outside.txt")),
              (std::vector<std::uint8_t>{'k', 'e', 'p', 't', '\n'}));
    EXPECT_TRUE(fs::is_symlink(work.join("d2/tree/a.txt")));
  }
}

}  // namespace
}  // namespace pavek::test
