/*
 * Runs the command line program on real files and judges it by exit status, output and what lands
 * on disk. The fixture lays out a source tree, a code file and two empty folders; a test backs the
 * tree up from src into out, then hands the last volume to list, test or restore. Statuses form
 * the contract: 0 for complete, 1 when part of the work could not be done, 2 when the request or
 * the set is refused. Two more tests skip the backup and write a small set byte by byte, to hold
 * names a normal tree would not.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// The lines look scattered but are the same on each run: i = 1 gives 7919, i = 13 gives 102947 %
// 100003 = 2944. The product is an int, so count must stay at or below 271181; the 200000 used
// here peaks at 1583800000.
std::string numbers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i * 7919 % 100003) + "\n";
  return text;
}

// The tree a user backs up: nested directories, an empty one, a zero-length file and a
// read-only file, large enough to span several 360K disks. The compressible file sorts first
// so that compression is tried on it before the random file turns it off.
class CliSet : public ::testing::Test {
 protected:
  // Runs afresh before each test, so a test may damage or delete anything under work without
  // touching the next one.
  void SetUp() override {
    work.writeFile("src/tree/a-text.txt", numbers(200000));
    work.writeFile("src/tree/big.bin", noise(600000, 7));
    work.writeFile("src/tree/sub/deep/deep.txt", "deep down\n");
    work.writeFile("src/tree/sub/notes.md", "# Notes\nRéunion à 10 h\n");
    work.writeFile("src/tree/zero.dat", "");
    work.writeFile("src/tree/locked.txt", "read me only\n");
    ::chmod(work.join("src/tree/locked.txt").c_str(), 0444);
    work.makeDirectory("src/tree/empty");
    work.makeDirectory("out");
    work.makeDirectory("rest");
    // The accented letter and the trailing newline are part of the input: the protected round trip
    // shows that a code read from such a file opens its own set.
    work.writeFile("code", "Sésame42\n");
  }

  // Runs from src so that the catalogue names begin with tree and not with the temporary folder's
  // path. Flags that name files must use absolute paths for the same reason.
  CliResult backup(const std::string& flags) {
    return runCli(
        "backup " + flags + " --disk-size 360K --to " + quoted(work.join("out")) + " tree",
        work.join("src"));
  }
  // Directory order is unspecified, so the highest path is picked. Comparing text is enough
  // because volume numbers are padded to three digits: pak.010 sorts after pak.009. An empty
  // folder gives an empty string.
  std::string lastVolume() {
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join("out"))) {
      last = std::max(last, e.path().string());
    }
    return last;
  }
  // Counts each direct entry of out, volume or not, which lets the quick-clear test notice
  // leftovers. A subfolder counts as one.
  std::size_t volumeCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(work.join("out")), fs::directory_iterator()));
  }

  TestDirectory work;
};

// Paths relative to src/tree. The base names are all different, which the runs without --tree
// need, since there every file is stored and restored under its base name alone.
const char* kFiles[] = {"a-text.txt",   "big.bin",  "sub/deep/deep.txt",
                        "sub/notes.md", "zero.dat", "locked.txt"};

TEST_F(CliSet, BackupListRestoreRoundTripsEveryOptionAcrossDisks) {
  // The three low bits of combo choose the options: 5 is binary 101, so compress and tree without
  // protect. Counting to 8 covers each combination once.
  for (int combo = 0; combo < 8; ++combo) {
    const bool compress = (combo & 1) != 0;
    const bool protect = (combo & 2) != 0;
    const bool tree = (combo & 4) != 0;
    SCOPED_TRACE(std::string(compress ? "compress " : "") + (protect ? "protect " : "") +
                 (tree ? "tree" : ""));
    // Start from empty folders: a shorter set would otherwise sit beside higher-numbered volumes
    // of the previous round, and lastVolume() would pick one of those.
    fs::remove_all(work.join("out"));
    fs::remove_all(work.join("rest"));
    work.makeDirectory("out");
    work.makeDirectory("rest");
    // Shared by backup, list, restore and test below; it is empty for an unprotected set, so those
    // commands then run without a code.
    const std::string code = protect ? " --code-file " + quoted(work.join("code")) : "";

    std::string flags = "--recurse";
    if (compress) flags += " --compress";
    if (protect) flags += " --protect" + code;
    if (tree) flags += " --tree";
    const CliResult written = backup(flags);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(written.out.empty()) << written.out;
    // Three volumes are the least that gives a middle one, so files have to be joined across disk
    // changes.
    ASSERT_GE(volumeCount(), 3u);
    EXPECT_TRUE(fs::exists(work.join("out/pak.001")));

    // Reading starts from the last volume because the end record, which locates the catalogue, is
    // there.
    const CliResult listed = runCli("list" + code + " " + quoted(lastVolume()), work.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::string> sizes;  // name -> st_size
    std::istringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line)) {
      // The cells are name, original size, stored length, a storage flag, first volume and offset
      // in it. A tab or newline let through from a name would break the count of six.
      const std::vector<std::string> fields = tabCells(line);
      ASSERT_EQ(fields.size(), 6u) << line;
      sizes[fields[0]] = fields[1];
    }
    // Six distinct names for six files: none is lost or listed under another's name, and the empty
    // directory does not show up as a further line.
    ASSERT_EQ(sizes.size(), 6u) << listed.out;
    for (const char* file : kFiles) {
      // With --tree, sub/notes.md is listed as tree\sub\notes.md; without it, as notes.md. The
      // catalogue separates with backslashes whatever the host uses.
      std::string name = tree ? std::string("tree/") + file : fs::path(file).filename().string();
      std::replace(name.begin(), name.end(), '/', '\\');
      ASSERT_EQ(sizes.count(name), 1u) << name;
      EXPECT_EQ(sizes[name],
                std::to_string(fs::file_size(work.join(std::string("src/tree/") + file))));
    }

    const CliResult restored = runCli("restore" + std::string(tree ? " --tree" : "") + code + " " +
                                          quoted(lastVolume()) + " " + quoted(work.join("rest")),
                                      work.path());
    ASSERT_EQ(restored.status, 0) << restored.err;
    for (const char* file : kFiles) {
      const std::string back = work.join(
          "rest/" + (tree ? std::string("tree/") + file : fs::path(file).filename().string()));
      // Stop at a missing file, so that the comparison below works on one that exists.
      ASSERT_TRUE(fs::exists(back)) << back;
      EXPECT_EQ(TestDirectory::readFile(back),
                TestDirectory::readFile(work.join(std::string("src/tree/") + file)))
          << back;
    }
    const std::string locked = work.join(tree ? "rest/tree/locked.txt" : "rest/locked.txt");
    // The source was made 0444, so the read-only state has to travel through the set along with
    // the contents.
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::owner_write, fs::perms::none);
    // The empty directory is kept, and with the tree it comes back.
    EXPECT_EQ(fs::is_directory(work.join("rest/tree/empty")), tree);

    const CliResult tested = runCli("test" + code + " " + quoted(lastVolume()), work.path());
    EXPECT_EQ(tested.status, 0) << tested.err;
  }
}

// Damage must be pinned to the entries it touches: a file stored elsewhere is still judged on its
// own.
TEST_F(CliSet, TestCatchesADamagedMiddleVolumeAndAMissingOne) {
  ASSERT_EQ(backup("--recurse --compress --tree").status, 0);
  ASSERT_GE(volumeCount(), 3u);
  const std::string middle = work.join("out/pak.002");
  {
    // The compressed text runs on from the first disk into this one.
    std::fstream f(middle, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites bytes 100 to 163 in place. Opening with both in and out keeps the rest of the
    // volume, so its length does not change and the contents alone are wrong.
    f.seekp(100);
    const std::string junk(64, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  CliResult tested = runCli("test " + quoted(lastVolume()), work.path());
  EXPECT_EQ(tested.status, 1) << tested.err;
  EXPECT_NE(tested.err.find("tree\\a-text.txt"), std::string::npos) << tested.err;
  // The name is searched together with the start of a complaint, so a mere mention of the file
  // would not fail the test.
  EXPECT_EQ(tested.err.find("tree\\zero.dat n'est"), std::string::npos) << tested.err;

  // Now the volume is absent instead of damaged. The command has to ask for disk 2 by number, then
  // finish with status 1 and name the files it could not check.
  fs::remove(middle);
  tested = runCli("test " + quoted(lastVolume()), work.path());
  EXPECT_EQ(tested.status, 1) << tested.err;
  EXPECT_NE(tested.err.find("Veuillez insérer le disk 2."), std::string::npos) << tested.err;
  EXPECT_NE(tested.err.find("tree\\big.bin"), std::string::npos) << tested.err;
}

// Replacing a file must wait until its new contents are complete; writing straight over the old
// one would lose both when a disk is missing.
TEST_F(CliSet, ARestoreThatFailsKeepsTheFilesItWouldReplace) {
  ASSERT_EQ(backup("--recurse --tree").status, 0);
  ASSERT_GE(volumeCount(), 3u);
  // The files already at the destination, and a set that lost its second disk.
  const std::string mine = "mine, not the set's";
  work.writeFile("rest/tree/a-text.txt", mine);  // runs from disk 1 over disk 2
  fs::remove(work.join("out/pak.002"));
  const CliResult restored = runCli(
      "restore --tree " + quoted(lastVolume()) + " " + quoted(work.join("rest")), work.path());
  EXPECT_EQ(restored.status, 1) << restored.err;
  // The comparison is by bytes, so a partly overwritten or truncated file fails as surely as a
  // deleted one.
  EXPECT_EQ(TestDirectory::readFile(work.join("rest/tree/a-text.txt")),
            std::vector<std::uint8_t>(mine.begin(), mine.end()));
  // What could be restored was, and nothing was left beside the destination's files.
  EXPECT_EQ(TestDirectory::readFile(work.join("rest/tree/sub/notes.md")),
            TestDirectory::readFile(work.join("src/tree/sub/notes.md")));
  // rfind with position 0 tests for a prefix: it returns 0 when the name starts with .pavek- and
  // npos otherwise. The walk is recursive because a leftover could lie in any restored subfolder.
  for (const auto& e : fs::recursive_directory_iterator(work.join("rest"))) {
    EXPECT_NE(e.path().filename().string().rfind(".pavek-", 0), 0u) << e.path();
  }
}

// The catalogue's length still covers the last entry while the count no longer does, so its bytes
// are left over after the final counted one. That surplus is what the commands must report.
TEST_F(CliSet, ACountLoweredByDamageIsReportedByListAndTest) {
  ASSERT_EQ(backup("--recurse --tree").status, 0);
  const std::string last = lastVolume();
  {
    // The entry count, four bytes before the end marker, loses one.
    std::fstream f(last, std::ios::in | std::ios::out | std::ios::binary);
    // The record ends with a four-byte count and the four-byte marker PEnd, hence 8 back from the
    // end.
    f.seekg(-8, std::ios::end);
    unsigned char count[4];
    f.read(reinterpret_cast<char*>(count), 4);
    // The count is little-endian, so count[0] is its low byte. At zero the decrement would wrap to
    // 255 and raise the count instead of lowering it.
    ASSERT_GT(count[0], 0);
    --count[0];
    // The read moved the position on by four, and a file stream also needs a seek between reading
    // and writing.
    f.seekp(-8, std::ios::end);
    f.write(reinterpret_cast<const char*>(count), 4);
  }
  for (const char* command : {"list ", "test "}) {
    const CliResult r = runCli(command + quoted(last), work.path());
    EXPECT_EQ(r.status, 1) << command << r.err;
    EXPECT_NE(r.err.find("octets du catalogue après sa dernière entrée"), std::string::npos)
        << command << r.err;
  }
  // A restore of what can be read is not whole either.
  const CliResult r =
      runCli("restore " + quoted(last) + " " + quoted(work.join("rest")), work.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("octets du catalogue après sa dernière entrée"), std::string::npos) << r.err;
}

// Status 2 means that nothing could be read at all, unlike the 1 given for a set that is readable
// in part.
TEST_F(CliSet, ARefusedCodeAndUnreadableSetsExitTwo) {
  ASSERT_EQ(backup("--recurse --protect --code-file " + quoted(work.join("code"))).status, 0);
  // Differs from the right code in the case of its first letter alone, so the check has to be
  // case-sensitive.
  work.writeFile("wrong", "sésame42\n");
  CliResult listed = runCli(
      "list --code-file " + quoted(work.join("wrong")) + " " + quoted(lastVolume()), work.path());
  EXPECT_EQ(listed.status, 2);
  // No entry may be printed before the code has been accepted.
  EXPECT_TRUE(listed.out.empty());
  EXPECT_NE(listed.err.find("Code invalide ... "), std::string::npos) << listed.err;
  // No code and no terminal to ask: refused, not a hang.
  EXPECT_EQ(runCli("list " + quoted(lastVolume()), work.path()).status, 2);

  work.writeFile("junk/pak.001", "not a set at all");
  EXPECT_EQ(runCli("list " + quoted(work.join("junk/pak.001")), work.path()).status, 2);
  EXPECT_EQ(runCli("list " + quoted(work.join("src/tree/zero.dat")), work.path()).status, 2);
}

TEST_F(CliSet, UsageErrorsExitTwoAndWriteNothing) {
  const std::string to = " --to " + quoted(work.join("out"));
  // Each command line has one reason to be refused. The file ../code does exist, so that case
  // tests its place outside the source root and not a missing file.
  const std::string cases[] = {
      "backup" + to + " ../code",      // outside the source root
      "backup" + to + " missing.txt",  // names nothing
      "backup" + to + " --quick-clear --disk-size 360K tree",
      // (a --to folder not there yet is made: CliRefusal.BackupMakesTheTargetFolder)
      "backup" + to + " --name ../evil tree",
      "backup" + to + " --disk-size 12Q tree",
      "backup" + to + " --protect --disk-size 360K tree",  // no code and nobody to ask
      "backup" + to,
      "backup tree",
      "restore " + quoted(work.join("out/pak.001")),
      "frobnicate",
  };
  for (const auto& words : cases) {
    const CliResult r = runCli(words, work.join("src"));
    EXPECT_EQ(r.status, 2) << words << "\n" << r.err;
  }
  // Checked once after the loop: a refusal has to come before the first volume is created,
  // whichever case it was.
  EXPECT_EQ(volumeCount(), 0u);
  EXPECT_EQ(runCli("--help", work.path()).status, 0);
}

// Naming tree/sub takes the files directly in it, so notes.md is stored and deep/deep.txt is not.
// With zero.dat that makes two lines.
TEST_F(CliSet, OneLevelWithoutRecurseLeavesSubdirectoriesOut) {
  const CliResult written = runCli(
      "backup --disk-size 1.44M --to " + quoted(work.join("out")) + " tree/sub tree/zero.dat",
      work.join("src"));
  ASSERT_EQ(written.status, 0) << written.err;
  const CliResult listed = runCli("list " + quoted(work.join("out/pak.001")), work.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "notes.md");
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2) << listed.out;
}

TEST_F(CliSet, QuickClearEmptiesTheDiskAndRestoreTakesNamedEntries) {
  // One loose file and one filled folder, so that clearing has to remove whole directories too.
  work.writeFile("out/old.txt", "stale");
  work.writeFile("out/old/inner.bin", "stale");
  const CliResult written = runCli(
      "backup --quick-clear --tree --to " + quoted(work.join("out")) + " tree/sub tree/zero.dat",
      work.join("src"));
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(volumeCount(), 1u);  // the old files went, only the new volume is left
  ASSERT_TRUE(fs::exists(work.join("out/pak.001")));

  const CliResult restored = runCli("restore --tree " + quoted(work.join("out/pak.001")) + " " +
                                        quoted(work.join("rest")) + " " + quoted("tree\\zero.dat") +
                                        " " + quoted("tree\\nothing.txt"),
                                    work.path());
  // The unknown name lowers the status to 1 but does not stop zero.dat from being restored. The
  // tree\sub entries were not asked for and stay out.
  EXPECT_EQ(restored.status, 1);  // one name is not in the catalogue
  EXPECT_NE(restored.err.find("tree\\nothing.txt"), std::string::npos) << restored.err;
  EXPECT_TRUE(fs::exists(work.join("rest/tree/zero.dat")));
  EXPECT_FALSE(fs::exists(work.join("rest/tree/sub")));
}

// A name carrying ESC, BEL and a C1 control (U+009B, the one-byte CSI) reaches the terminal
// as '?' in list, test and restore: it cannot retitle the window or move the cursor.
TEST(CliList, ControlBytesOfANameNeverReachTheTerminal) {
  // The literal is split after \x9b because a hex escape takes in each following hex digit, and
  // the 2 of 2J would join it. In the expected text ESC, BEL and the two-byte U+009B become one
  // question mark each.
  const std::string name =
      "x\x1b]0;pris\x07\xc2\x9b"
      "2J.txt";
  const std::string shown = "x?]0;pris??2J.txt";
  // Four data bytes at offset 2 whose entry claims five (st_size): damaged for test and restore.
  std::vector<std::uint8_t> v = {0x34, 0x12, 'a', 'b', 'c', 'd'};
  // The entry follows the data at offset 6: 18 name bytes, two zeros, then 11, 14 and 16 bytes of
  // fields, 61 in all.
  std::vector<std::uint8_t> entry(name.begin(), name.end());
  const std::vector<std::uint8_t> rest = {
      0, 0,                                                   // name's zero, empty extra string
      1, 0, 2, 0, 0,    0,    4, 0, 0, 0, 0,                  // volume 1, offset 2, length 4, raw
      0, 0, 0, 0, 0x80, 0x81, 1, 0, 0, 0, 0, 0, 0, 0,         // st_dev .. st_rdev
      5, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // st_size 5, times
  entry.insert(entry.end(), rest.begin(), rest.end());
  v.insert(v.end(), entry.begin(), entry.end());
  const auto length = static_cast<std::uint8_t>(entry.size());
  // Two empty strings, then the catalogue's place: volume 1, offset 6, its length, and a zero for
  // raw. These 13 bytes, 30 zeros and the 10-byte tail make up the 53 that the tail states.
  const std::vector<std::uint8_t> end = {0, 0, 1, 0, 6, 0, 0, 0, length, 0, 0, 0, 0};
  v.insert(v.end(), end.begin(), end.end());
  v.insert(v.end(), 30, 0);
  const std::vector<std::uint8_t> tail = {53, 0, 1, 0, 0, 0, 'P', 'E', 'n', 'd'};
  v.insert(v.end(), tail.begin(), tail.end());
  TestDirectory work;
  work.writeFile("set/pak.001", v);
  const std::string set = quoted(work.join("set/pak.001"));
  const CliResult listed = runCli("list " + set, work.path());
  // The listing shows both sizes as recorded, 5 and 4, because list reads the catalogue and does
  // not compare it with the data.
  EXPECT_EQ(listed.out, shown + "\t5\t4\t0\t1\t2\n") << listed.err;
  const CliResult tested = runCli("test " + set, work.path());
  const CliResult restored =
      runCli("restore " + set + " " + quoted(work.join("rest")), work.path());
  for (const CliResult* r : {&listed, &tested, &restored}) {
    for (const std::string* text : {&r->out, &r->err}) {
      // Both streams of all three commands are searched, since an error message can carry the name
      // as well as a listing.
      EXPECT_EQ(text->find_first_of("\x1b\x07"), std::string::npos) << *text;
      EXPECT_EQ(text->find("\xc2\x9b"), std::string::npos) << *text;
    }
  }
  EXPECT_EQ(tested.status, 1);
  EXPECT_NE(tested.err.find(shown), std::string::npos) << tested.err;
  EXPECT_NE(restored.err.find(shown), std::string::npos) << restored.err;
}

TEST(CliList, ANameFromTheDiskCannotForgeALine) {
  // A set built by hand: one empty entry named "a<newline>b", its catalogue stored raw at
  // offset 2 of the only volume, then the 53-byte end record.
  std::vector<std::uint8_t> v = {0x34, 0x12};
  const std::vector<std::uint8_t> entry = {
      'a', '\n', 'b', 0, 0,                                   // name, empty extra string
      1,   0,    2,   0, 0,    0,    0, 0, 0, 0, 0,           // volume 1, offset 2, length 0, raw
      0,   0,    0,   0, 0x80, 0x81, 1, 0, 0, 0, 0, 0, 0, 0,  // st_dev .. st_rdev
      0,   0,    0,   0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // st_size, times
  v.insert(v.end(), entry.begin(), entry.end());
  // With no data before it the catalogue starts at offset 2, right after the two header bytes. The
  // 46 is written by hand and the assertion on entry.size() keeps it true.
  const std::vector<std::uint8_t> end = {0, 0, 1, 0, 2, 0, 0, 0, 46, 0, 0, 0, 0};
  v.insert(v.end(), end.begin(), end.end());
  v.insert(v.end(), 30, 0);
  const std::vector<std::uint8_t> tail = {53, 0, 1, 0, 0, 0, 'P', 'E', 'n', 'd'};
  v.insert(v.end(), tail.begin(), tail.end());
  ASSERT_EQ(entry.size(), 46u);
  TestDirectory work;
  work.writeFile("set/pak.001", v);
  const CliResult listed = runCli("list " + quoted(work.join("set/pak.001")), work.path());
  EXPECT_EQ(listed.status, 0) << listed.err;
  // A raw newline would split this into two lines, the second looking like an entry named b.
  EXPECT_EQ(listed.out, "a?b\t0\t0\t0\t1\t2\n");
}

}  // namespace
}  // namespace pavek::test
