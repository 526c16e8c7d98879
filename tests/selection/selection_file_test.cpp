#include "selection/selection_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_table.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Problems = std::vector<SelectionFile::Problem>;
constexpr auto kUnreadable = SelectionFile::Problem::Unreadable;
constexpr auto kCorrupt = SelectionFile::Problem::Corrupt;
constexpr auto kMissing = SelectionFile::Problem::Missing;

// Drive c: in a scratch directory: AUTOEXEC.BAT (10), DOS/ Edit.COM (100), TMP/ (empty),
// and the selection files beside it in lists/.
class SelectionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    dir_.writeFile("c/AUTOEXEC.BAT", std::string(10, 'a'));
    dir_.writeFile("c/DOS/Edit.COM", std::string(100, 'e'));
    dir_.makeDirectory("c/TMP");
    dir_.makeDirectory("lists");
    DriveTable::setCurrent(DriveTable({Drive{'c', dir_.join("c")}}));
  }
  void TearDown() override { DriveTable::setCurrent(saved_); }

  static std::vector<SelectionItem> itemsOf(const Texts& texts) {
    std::vector<SelectionItem> items;
    for (const auto& t : texts) items.push_back({t, false, {}});
    return items;
  }
  std::string list(const std::string& name) const { return dir_.join("lists/" + name); }
  std::string bytesOf(const std::string& host) const {
    const auto bytes = test::TestDirectory::readFile(host);
    return std::string(bytes.begin(), bytes.end());
  }
  Texts filesIn(const std::string& relative) const {
    Texts names;
    for (const auto& e : fs::directory_iterator(dir_.join(relative))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  Problems load(const std::string& host) { return SelectionFile::load(host, loaded_); }

  test::TestDirectory dir_;
  DriveTable saved_;
  SelectionList loaded_;
};

TEST_F(SelectionFileTest, SavedBytesAreTheCountLineAndOneItemALineEndedByLineFeeds) {
  ASSERT_EQ(SelectionFile::save(list("two.sel"), itemsOf({"c:\\[dos]", "c:\\autoexec.bat"})),
            SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(list("two.sel")), std::string("2\nc:\\[dos]\nc:\\autoexec.bat\n"));

  ASSERT_EQ(SelectionFile::save(list("one.sel"), itemsOf({"c:\\TMP\\"})),
            SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(list("one.sel")), std::string("1\nc:\\TMP\\\n"));

  // A count of five digits is written in full; a DOS path of the drive works as a host one.
  DriveTable::setCurrent(DriveTable({Drive{'c', dir_.join("c")}, Drive{'d', dir_.join("lists")}}));
  Texts many;
  std::string expected = "12345\n";
  for (int i = 0; i < 12345; ++i) {
    many.push_back("c:\\f" + std::to_string(i));
    expected += many.back() + "\n";
  }
  ASSERT_EQ(SelectionFile::save("d:\\many", itemsOf(many)), SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(list("many")), expected);
  EXPECT_EQ(filesIn("lists"), (Texts{"many", "one.sel", "two.sel"}));  // nothing left beside

  // A name as long as the file system takes.
  const std::string longest(255, 'n');
  ASSERT_EQ(SelectionFile::save(list(longest), itemsOf({"c:\\x"})),
            SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(list(longest)), "1\nc:\\x\n");
  test::TestDirectory::removeTree(list(longest));

  // The name is taken as given: a name differing in case only is another file.
  ASSERT_EQ(SelectionFile::save("d:\\ONE.SEL", itemsOf({"c:\\x"})),
            SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(list("ONE.SEL")), "1\nc:\\x\n");
  EXPECT_EQ(bytesOf(list("one.sel")), "1\nc:\\TMP\\\n");
}

TEST_F(SelectionFileTest, ARoundTripKeepsEveryItemFormInFileOrder) {
  const std::string longName(100, 'L');
  dir_.writeFile("c/DOS/[x]", "xyz");            // a file called "[x]"
  dir_.writeFile("c/DOS/" + longName, "12345");  // more than 79 bytes
  dir_.writeFile("c/DOS/caf\xe9.txt", "12");     // a name that is not UTF-8, on disk as it is
  dir_.writeFile("c/DOS/Util/a.txt", "a");
  const Texts items = {
      "c:\\AUTOEXEC.BAT",     "c:\\TMP\\",       "c:\\[DOS]",
      "c:\\DOS\\[x]",         "c:\\DOS\\[Util]", "c:\\DOS\\" + longName,
      "c:\\DOS\\caf\xe9.txt", "c:\\AUTOEXEC.BAT"};  // no duplicate check either way
  ASSERT_EQ(SelectionFile::save(list("all.sel"), itemsOf(items)),
            SelectionFile::SaveResult::Written);
  EXPECT_TRUE(load(list("all.sel")).empty());
  EXPECT_EQ(loaded_.texts(), items);
  EXPECT_EQ(loaded_.SelectionTotal(), 10u + 3 + 5 + 2 + 10);
}

TEST_F(SelectionFileTest, ItemsAreCheckedOnDiskAsTheyLoad) {
  dir_.writeFile("lists/check.sel",
                 "7\n"
                 "c:\\AUTOEXEC.BAT\n"
                 "c:\\gone.txt\n"   // missing
                 "c:\\[DOS]\n"      // its directory exists: kept, not counted
                 "c:\\[Nowhere]\n"  // missing
                 "c:\\TMP\\\n"      // an empty-directory item: kept while the directory is
                 "c:\\DOS\\\n"      // there, empty or not
                 "c:\\DOS\n");      // names a directory but opens as no file: left out silently
  EXPECT_EQ(load(list("check.sel")), (Problems{kMissing}));
  EXPECT_EQ(loaded_.texts(), (Texts{"c:\\AUTOEXEC.BAT", "c:\\[DOS]", "c:\\TMP\\", "c:\\DOS\\"}));
  EXPECT_EQ(loaded_.SelectionTotal(), 10u);
}

// A stand-in for the engine's reading of Windows-1252: enough for the letters used here.
std::string latin1(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

TEST_F(SelectionFileTest, FilesFromOtherWritersLoad) {
  dir_.writeFile("c/DOS/caf\xc3\xa9.txt", "1234");  // "café.txt" as UTF-8 on disk
  // CR LF line ends, and a name written in Windows-1252.
  dir_.writeFile("lists/dos.sel", "3\r\nc:\\AUTOEXEC.BAT\r\nc:\\DOS\\caf\xe9.txt\r\nc:\\TMP\\\r\n");
  // A count of four digits with its line feed, and a count line with more after the number.
  std::string thousand = "1000\n";
  for (int i = 0; i < 1000; ++i) thousand += "c:\\AUTOEXEC.BAT\n";
  dir_.writeFile("lists/thousand.sel", thousand);
  dir_.writeFile("lists/words.sel", "1 item\nc:\\TMP\\\n");

  EXPECT_TRUE(SelectionFile::load(list("dos.sel"), loaded_, &latin1).empty());
  EXPECT_EQ(loaded_.texts(), (Texts{"c:\\AUTOEXEC.BAT", "c:\\DOS\\caf\xc3\xa9.txt", "c:\\TMP\\"}));
  EXPECT_EQ(loaded_.SelectionTotal(), 14u);

  loaded_.ClearSelection();
  EXPECT_TRUE(load(list("thousand.sel")).empty());
  EXPECT_EQ(loaded_.size(), 1000u);
  EXPECT_EQ(loaded_.SelectionTotal(), 10000u);

  loaded_.ClearSelection();
  EXPECT_TRUE(load(list("words.sel")).empty());
  EXPECT_EQ(loaded_.texts(), (Texts{"c:\\TMP\\"}));
}

// The failure rows of loading, each on a file of its own: what is told, what is in the list.
TEST_F(SelectionFileTest, FilesThatAreNoSelectionFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    Problems problems;
    Texts items;
  };
  const std::string binary(
      "\x7f"
      "ELF\x02\x01\x01\x00\x00\x00\n\x00\x00\x3e\x00",
      16);
  const std::vector<Case> cases = {
      {"empty file", "", {kUnreadable, kCorrupt}, {}},
      {"count not a number", "abc\nc:\\AUTOEXEC.BAT\n", {kCorrupt}, {}},
      {"count 0", "0\nc:\\AUTOEXEC.BAT\n", {kCorrupt}, {}},
      {"fewer item lines than the count",
       "3\nc:\\AUTOEXEC.BAT\nc:\\TMP\\\n",
       {kUnreadable},
       {"c:\\AUTOEXEC.BAT", "c:\\TMP\\"}},
      {"truncated in a line", "2\nc:\\AUTOEXEC.BAT\nc:\\TM", {kMissing}, {"c:\\AUTOEXEC.BAT"}},
      {"binary", binary, {kCorrupt}, {}},
      {"digits, then binary", "2\nc:\\AUTOEXEC.BAT\n" + binary, {kCorrupt}, {"c:\\AUTOEXEC.BAT"}},
      {"a first line of a megabyte", std::string(1 << 20, '7'), {kCorrupt}, {}},
      {"an item line of a megabyte",
       "2\nc:\\TMP\\\nc:\\" + std::string(1 << 20, 'x') + "\n",
       {kCorrupt},
       {"c:\\TMP\\"}},
      // Lines of text naming no path are noted as missing items and the load goes on.
      {"a line that is no path",
       "3\nc:\\TMP\\\nhello\nc:\\AUTOEXEC.BAT\n",
       {kMissing},
       {"c:\\TMP\\", "c:\\AUTOEXEC.BAT"}},
      {"empty lines and a relative path",
       "4\n\nc:\\TMP\\\n\r\nTMP\\x.txt\n",
       {kMissing},
       {"c:\\TMP\\"}},
      {"a line of control bytes",
       "3\nc:\\TMP\\\n\x01\x02\x03\nc:\\AUTOEXEC.BAT\n",
       {kCorrupt},
       {"c:\\TMP\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string host = dir_.writeFile("lists/bad.sel", c.bytes);
    loaded_.ClearSelection();
    EXPECT_EQ(load(host), c.problems);
    EXPECT_EQ(loaded_.texts(), c.items);
    EXPECT_EQ(bytesOf(host), c.bytes);  // only read
  }
  loaded_.ClearSelection();
  EXPECT_EQ(load(list("no-such.sel")), (Problems{kUnreadable, kCorrupt}));
  EXPECT_EQ(load(dir_.join("lists")), (Problems{kUnreadable, kCorrupt}));  // a directory
  EXPECT_TRUE(loaded_.empty());
}

TEST_F(SelectionFileTest, AHugeFileEndsAtOnceAndStaysAsItWas) {
  const std::string host = list("huge.sel");
  {
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ASSERT_EQ(::truncate(host.c_str(), (off_t{1} << 31) + 5), 0);  // 2 GB of zeros, sparse
  struct stat before {};
  ASSERT_EQ(::stat(host.c_str(), &before), 0);
  EXPECT_EQ(load(host), (Problems{kCorrupt}));
  struct stat after {};
  ASSERT_EQ(::stat(host.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(SelectionFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  const std::string old = dir_.writeFile("lists/old.sel", "1\nc:\\AUTOEXEC.BAT\n");
  struct Case {
    const char* name;
    std::string path;
    Texts items;
  };
  const std::vector<Case> cases = {
      {"an item holding a line feed", old, {"c:\\two\nlines"}},
      {"an item ending in a carriage return", old, {"c:\\name\r"}},
      {"a directory", dir_.join("lists"), {"c:\\TMP\\"}},
      {"a folder that does not exist", dir_.join("nowhere/x.sel"), {"c:\\TMP\\"}},
      {"a path under no drive", "z:\\x.sel", {"c:\\TMP\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectionFile::save(c.path, itemsOf(c.items)), SelectionFile::SaveResult::Failed);
    EXPECT_EQ(bytesOf(old), "1\nc:\\AUTOEXEC.BAT\n");
    EXPECT_EQ(filesIn("lists"), (Texts{"old.sel"}));
  }
}

TEST_F(SelectionFileTest, AWriteThatFailsHalfwayLeavesTheOldFileAsItWas) {
  const std::string old = dir_.writeFile("lists/old.sel", "1\nc:\\AUTOEXEC.BAT\n");
  ::chmod(old.c_str(), 0640);
  Texts many;
  for (int i = 0; i < 5000; ++i) many.push_back("c:\\some\\rather\\long\\name" + std::to_string(i));
  // Files of this process may not grow past 4 KB: the writes fail partway.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const auto result = SelectionFile::save(old, itemsOf(many));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(result, SelectionFile::SaveResult::Failed);
  EXPECT_EQ(bytesOf(old), "1\nc:\\AUTOEXEC.BAT\n");
  EXPECT_EQ(filesIn("lists"), (Texts{"old.sel"}));

  // Written in full, the new file takes the old one's place and its permissions.
  ASSERT_EQ(SelectionFile::save(old, itemsOf({"c:\\TMP\\"})), SelectionFile::SaveResult::Written);
  EXPECT_EQ(bytesOf(old), "1\nc:\\TMP\\\n");
  struct stat st {};
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace pavek
