// A tree holding every kind of entry comes back as it was: modes, owners, nanosecond times,
// links of each kind, empty directories, a FIFO, hard links, any name. And a reader of the
// plain format reads the same sets, seeing their files and one file more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "cli_test_data.h"
#include "engine/attribute_table.h"
#include "plain_set_reader.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

struct Seen {
  mode_t type = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  timespec mtime{};
  timespec atime{};
  std::string target;  // a link's
  ino_t inode = 0;
};

// Reading a link changes its access time: the target is read first when the status must
// stay as the next reader sees it (the source), after it otherwise.
std::optional<Seen> look(const std::string& path, bool targetFirst = false) {
  std::error_code ec;
  const std::string target = targetFirst ? fs::read_symlink(path, ec).string() : "";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  Seen s;
  s.type = st.st_mode & S_IFMT;
  s.mode = st.st_mode & 07777;
  s.uid = st.st_uid;
  s.gid = st.st_gid;
  s.mtime = st.st_mtim;
  s.atime = st.st_atim;
  s.inode = st.st_ino;
  if (S_ISLNK(st.st_mode)) s.target = targetFirst ? target : fs::read_symlink(path).string();
  return s;
}

void setTimes(const std::string& path, std::int64_t mtime, long mtimeNs, std::int64_t atime,
              long atimeNs) {
  const timespec times[2] = {{static_cast<time_t>(atime), atimeNs},
                             {static_cast<time_t>(mtime), mtimeNs}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// 2150-01-01 00:00:00 UTC.
constexpr std::int64_t k2150 = 5680281600;

class CliAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::geteuid() == 0;
    const std::string t = "src/t/";
    file(t + "plain.txt", 0644);
    file(t + "script.sh", 0755);
    file(t + "secret", 0600);
    for (const mode_t mode : {0000, 0444, 04755, 02755, 01755, 07777}) {
      if (mode == 0000 && !root_) continue;  // an ordinary user could not read it back
      char name[32];
      std::snprintf(name, sizeof name, "modes/m%04o", static_cast<unsigned>(mode));
      file(t + name, mode);
    }
    file(t + "ns.txt", 0644);
    setTimes(work.join(t + "ns.txt"), 1700000000, 123456789, 1600000000, 987654321);
    file(t + "future.txt", 0644);
    setTimes(work.join(t + "future.txt"), k2150, 1, k2150, 2);
    work.makeDirectory(t + "links");
    fs::create_symlink("../plain.txt", work.join(t + "links/to-file"));
    fs::create_symlink("../modes", work.join(t + "links/to-dir"));
    fs::create_symlink("/nonexistent/nowhere", work.join(t + "links/dangling"));
    setTimes(work.join(t + "links/dangling"), 1500000000, 5, 1500000000, 6);
    work.makeDirectory(t + "empty/deeper");
    work.makeDirectory(t + "sticky");
    file(t + "sticky/in-sticky", 0644);
    ::chmod(work.join(t + "sticky").c_str(), 01777);
    ASSERT_EQ(::mkfifo(work.join(t + "pipe").c_str(), 0640), 0);
    file(t + "hard-one", 0640);
    work.makeDirectory(t + "other");
    ASSERT_EQ(::link(work.join(t + "hard-one").c_str(), work.join(t + "other/hard-two").c_str()),
              0);
    file(t + "back\\slash.txt", 0644);
    file(t + "latin1-\xe9t\xe9.txt", 0644);
    file(t + "Case.txt", 0644);
    file(t + "case.txt", 0644);
    // A path of more than 1000 bytes.
    std::string deep = t;
    for (char c : std::string("pqrst")) deep += std::string(200, c) + "/";
    deep += "deep-end.txt";
    file(deep, 0644);
    // A file of 3 GiB holding 14 bytes: stored without its holes.
    sparse_ = work.writeFile(t + "sparse.img", "");
    fs::resize_file(sparse_, kSparseSize);
    for (const auto& [at, text] : sparseBytes()) {
      const int fd = ::open(sparse_.c_str(), O_WRONLY);
      ASSERT_EQ(::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)),
                static_cast<ssize_t>(text.size()));
      ::close(fd);
    }
    // Enough to span several 360K disks.
    work.writeFile(t + "noise.bin", noise(500000, 3));
    contents_[work.join(t + "noise.bin")] = noise(500000, 3);
    if (root_) {
      ASSERT_EQ(::lchown(work.join(t + "secret").c_str(), 1234, 5678), 0);
      ASSERT_EQ(::lchown(work.join(t + "links/to-file").c_str(), 4321, 8765), 0);
    }
    work.makeDirectory("out");
    work.writeFile("code", "Sésame42\n");
    // Directories last: their times change as their contents are made.
    setTimes(work.join(t + "empty"), 1400000000, 777, 1400000000, 0);
    setTimes(work.join("src/t"), 1300000000, 42, 1300000000, 0);
  }

  // The source as the next backup sees it (a backup reads files, which changes their access
  // times).
  void capture() {
    before_.clear();
    for (const auto& e : fs::recursive_directory_iterator(work.join("src"))) {
      const auto seen = look(e.path().string(), true);
      ASSERT_TRUE(seen) << e.path();
      before_[e.path().lexically_relative(work.join("src")).string()] = *seen;
    }
  }

  static constexpr std::uint64_t kSparseSize = std::uint64_t{3} << 30;
  static std::vector<std::pair<std::uint64_t, std::string>> sparseBytes() {
    return {{0, "begin"}, {1500000000, "middle"}, {kSparseSize - 3, "end"}};
  }

  // The sparse file came back with its length, its bytes and its holes.
  void expectSparse(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSparseSize);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (const auto& [at, text] : sparseBytes()) {
      std::string got(text.size() + 1, '?');
      const ssize_t n = ::pread(fd, got.data(), got.size(), static_cast<off_t>(at));
      EXPECT_EQ(got.substr(0, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
                at + text.size() == kSparseSize ? text : text + '\0');
    }
    ::close(fd);
  }

  void file(const std::string& relative, mode_t mode) {
    const std::string text = "this is " + relative + "\n";
    const std::string path = work.writeFile(relative, text);
    contents_[path] = Bytes(text.begin(), text.end());
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  CliResult backup(const std::string& flags, const std::string& disk = "360K") {
    return runCli("backup " + flags + " --recurse --disk-size " + disk + " --to " +
                      quoted(work.join("out")) + " t",
                  work.join("src"));
  }

  std::string lastVolume() const {
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join("out"))) {
      last = std::max(last, e.path().string());
    }
    return last;
  }

  // Every entry of the source as the restore should give it back below rest: with the tree
  // at its path, else every entry that is no directory under its last component.
  void expectSame(const std::string& rest, bool tree) {
    std::map<std::string, Seen> after;
    for (const auto& [relative, seen] : before_) {
      if (!tree && seen.type == S_IFDIR) continue;
      const std::string place = tree ? relative : fs::path(relative).filename().string();
      const auto got = look(rest + "/" + place);  // before anything reads it
      ASSERT_TRUE(got) << place;
      after[relative] = *got;
    }
    for (const auto& [relative, seen] : before_) {
      if (!tree && seen.type == S_IFDIR) continue;
      SCOPED_TRACE(relative);
      const Seen& got = after.at(relative);
      EXPECT_EQ(got.type, seen.type);
      if (seen.type != S_IFLNK) {
        EXPECT_EQ(got.mode, seen.mode);
      }
      EXPECT_EQ(got.target, seen.target);
      if (root_) {
        EXPECT_EQ(got.uid, seen.uid);
        EXPECT_EQ(got.gid, seen.gid);
      } else {
        EXPECT_EQ(got.uid, ::geteuid());
      }
      EXPECT_EQ(got.mtime.tv_sec, seen.mtime.tv_sec);
      EXPECT_EQ(got.mtime.tv_nsec, seen.mtime.tv_nsec);
      if (seen.type != S_IFDIR) {
        EXPECT_EQ(got.atime.tv_sec, seen.atime.tv_sec);
        EXPECT_EQ(got.atime.tv_nsec, seen.atime.tv_nsec);
      }
    }
    // The two names of one file are one file again.
    const std::string one = tree ? "t/hard-one" : "hard-one";
    const std::string two = tree ? "t/other/hard-two" : "hard-two";
    EXPECT_EQ(look(rest + "/" + one)->inode, look(rest + "/" + two)->inode);
    for (const auto& [path, bytes] : contents_) {
      const std::string relative = fs::path(path).lexically_relative(work.join("src")).string();
      const std::string place = tree ? relative : fs::path(relative).filename().string();
      ::chmod((rest + "/" + place).c_str(), 0644);  // a mode 0000 file is read here too
      EXPECT_EQ(TestDirectory::readFile(rest + "/" + place), bytes) << place;
    }
    expectSparse(rest + (tree ? "/t/sparse.img" : "/sparse.img"));
  }

  bool root_ = false;
  TestDirectory work;
  std::string sparse_;
  std::map<std::string, Seen> before_;     // relative to src
  std::map<std::string, Bytes> contents_;  // host path -> bytes
};

TEST_F(CliAttributes, EveryKindComesBackAsItWasRawCompressedAndProtectedAcrossDisks) {
  const std::string code = " --code-file " + quoted(work.join("code"));
  for (const bool tree : {true, false}) {
    for (const std::string way : {"", "--compress", "--protect"}) {
      SCOPED_TRACE((tree ? "tree " : "") + way);
      TestDirectory::removeTree(work.join("out"));
      work.makeDirectory("out");
      const std::string protect = way == "--protect" ? code : "";
      capture();
      const CliResult written = backup((tree ? "--tree " : "") + way + protect);
      ASSERT_EQ(written.status, 0) << written.err;
      ASSERT_GT(std::distance(fs::directory_iterator(work.join("out")), fs::directory_iterator()),
                1);
      TestDirectory rest;
      const CliResult restored = runCli(std::string("restore ") + (tree ? "--tree" : "") + protect +
                                            " " + quoted(lastVolume()) + " " + quoted(rest.path()),
                                        work.path());
      ASSERT_EQ(restored.status, 0) << restored.err;
      expectSame(rest.path(), tree);
      const CliResult tested = runCli("test" + protect + " " + quoted(lastVolume()), work.path());
      EXPECT_EQ(tested.status, 0) << tested.err;
    }
  }
}

std::string folded(std::string name) {
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return name;
}

TEST_F(CliAttributes, APlainReaderReadsTheSetsAndSeesEveryFileAndOneMore) {
  for (const bool tree : {true, false}) {
    SCOPED_TRACE(tree ? "tree" : "no tree");
    TestDirectory::removeTree(work.join("out"));
    work.makeDirectory("out");
    ASSERT_EQ(backup(tree ? "--tree" : "").status, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work.join("out"))) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 1u);
    std::vector<Bytes> volumes;
    for (const auto& name : names) volumes.push_back(TestDirectory::readFile(name));
    const auto plain = readPlainSet(volumes);

    std::set<std::string> seen;
    std::multiset<Bytes> data;
    std::size_t records = 0;
    for (const PlainEntry& e : plain) {
      EXPECT_LE(e.name.size(), 79u) << e.name;
      EXPECT_LE(e.extra.size(), 79u) << e.name;
      EXPECT_EQ(e.name.find('/'), std::string::npos) << e.name;
      EXPECT_TRUE(seen.insert(folded(e.name)).second) << "twice, letter case aside: " << e.name;
      if (e.extra.find(";ATTRS=1") != std::string::npos) {
        ++records;
        EXPECT_EQ(e.name, "~pavek-attributs-linux.bin");
        EXPECT_EQ(std::string(e.data.begin(), e.data.begin() + 8), "PAVEKATR");
        // Every row keeps the change time its item has on the host.
        const auto table = AttributeTable::parse(e.data);
        ASSERT_TRUE(table);
        for (const AttributeRow& row : table->rows()) {
          if (!tree) continue;  // rows are then named by their last components only
          struct stat st {};
          ASSERT_EQ(::lstat(work.join("src/" + row.path).c_str(), &st), 0) << row.path;
          ASSERT_TRUE(row.changeTime) << row.path;
          EXPECT_EQ(row.changeTime->seconds, st.st_ctim.tv_sec) << row.path;
          EXPECT_EQ(row.changeTime->nanoseconds, st.st_ctim.tv_nsec) << row.path;
        }
      } else {
        data.insert(e.data);
      }
    }
    EXPECT_EQ(records, 1u);
    // The bytes of every regular file, each once (the second name of the hard-linked file
    // is no file of its own); of the sparse file, its data without the holes.
    EXPECT_EQ(data.size(), contents_.size() + 1);
    for (const auto& [path, bytes] : contents_) EXPECT_EQ(data.count(bytes), 1u) << path;
  }
}

TEST_F(CliAttributes, ListVerboseShowsEachEntryAsTarDoes) {
  ASSERT_EQ(backup("--tree").status, 0);
  const CliResult listed = runCli("list --verbose " + quoted(lastVolume()), work.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const std::string& fragment : {
           std::string("-rwsr-xr-x "),
           std::string("-rwxr-sr-x "),
           std::string("-rwxr-xr-t "),
           std::string("-rwsrwsrwt "),
           std::string(" 2150-01-01 "),
           std::string(" t\\links\\dangling -> /nonexistent/nowhere\n"),
           std::string(" t\\links\\to-dir -> ../modes\n"),
           std::string("prw-r----- "),
           std::string(" t\\other\\hard-two lien vers t\\hard-one\n"),
           std::string(" t\\back/slash.txt\n"),
           std::string(" t\\latin1-\\xe9t\\xe9.txt\n"),
       }) {
    EXPECT_NE(listed.out.find(fragment), std::string::npos) << fragment << "\n" << listed.out;
  }
  if (root_) {
    EXPECT_NE(listed.out.find("-rw------- 1234/5678 "), std::string::npos);
  }
  // 3 GiB, past what the status record's signed 32 bits say.
  EXPECT_NE(listed.out.find(" 3221225472 "), std::string::npos) << listed.out;
  const CliResult plain = runCli("list " + quoted(lastVolume()), work.path());
  EXPECT_NE(plain.out.find("t\\sparse.img\t3221225472\t"), std::string::npos) << plain.out;
}

// --keep-existing leaves a sparse file and a file of 4 GiB or more as it leaves a plain one;
// without it, each takes the place of what is there, and a file that cannot be made whole
// leaves what it would replace untouched.
TEST_F(CliAttributes, KeepExistingLeavesSparseAndLargeFilesAsItLeavesPlainOnes) {
  const std::string huge = work.writeFile("src/t/huge.img", "");
  fs::resize_file(huge, (std::uint64_t{9} << 29));  // 4.5 GiB, three bytes of data
  {
    const int fd = ::open(huge.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "big", 3, static_cast<off_t>(std::uint64_t{1} << 32)), 3);
    ::close(fd);
  }
  ASSERT_EQ(backup("--tree", "1.44M").status, 0);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "--keep-existing" : "replacing");
    const std::string rest = work.join(keep ? "kept" : "replaced");
    for (const char* name : {"t/sparse.img", "t/huge.img", "t/plain.txt"}) {
      work.writeFile(fs::path(rest).filename().string() + "/" + name, "mine\n");
    }
    const CliResult r = runCli(std::string("restore --tree ") + (keep ? "--keep-existing " : "") +
                                   quoted(lastVolume()) + " " + quoted(rest),
                               work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"t\\sparse.img", "t\\huge.img", "t\\plain.txt"}) {
      EXPECT_EQ(r.err.find(std::string(name) + " existe déjà, il est laissé tel quel.") !=
                    std::string::npos,
                keep)
          << name << "\n"
          << r.err;
    }
    if (keep) {
      for (const char* name : {"/t/sparse.img", "/t/huge.img", "/t/plain.txt"}) {
        EXPECT_EQ(TestDirectory::readFile(rest + name), (Bytes{'m', 'i', 'n', 'e', '\n'})) << name;
      }
    } else {
      expectSparse(rest + "/t/sparse.img");
      struct stat st {};
      ASSERT_EQ(::stat((rest + "/t/huge.img").c_str(), &st), 0);
      EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), std::uint64_t{9} << 29);
      EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20);
      const int fd = ::open((rest + "/t/huge.img").c_str(), O_RDONLY);
      char got[4] = {};
      EXPECT_EQ(::pread(fd, got, 3, static_cast<off_t>(std::uint64_t{1} << 32)), 3);
      ::close(fd);
      EXPECT_EQ(std::string(got), "big");
      // Nothing is left beside them.
      for (const auto& e : fs::directory_iterator(rest + "/t")) {
        EXPECT_EQ(e.path().string().find(".~pavek"), std::string::npos) << e.path();
      }
    }
  }
}

TEST_F(CliAttributes, AnOrdinaryUserGetsModesAndTimesButKeepsOwnership) {
  if (!root_) GTEST_SKIP() << "the owner part needs root to build its tree";
  capture();
  ASSERT_EQ(backup("--tree").status, 0);
  TestDirectory place;
  ::chmod(place.path().c_str(), 0755);
  const std::string rest = place.makeDirectory("rest");
  ASSERT_EQ(::chown(rest.c_str(), 65534, 65534), 0);
  ::chmod(work.path().c_str(), 0755);
  ::chmod(work.join("out").c_str(), 0755);
  for (const auto& e : fs::directory_iterator(work.join("out"))) {
    ::chmod(e.path().c_str(), 0644);
  }
  // The restore runs as nobody: owners are not given back, every other field is.
  const CliResult restored =
      runCliAs(65534, "restore --tree " + quoted(lastVolume()) + " " + quoted(rest), rest);
  ASSERT_EQ(restored.status, 0) << restored.err;
  const auto secret = look(rest + "/t/secret");
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->uid, 65534u);
  EXPECT_EQ(secret->mode, 0600u);
  EXPECT_EQ(look(rest + "/t/links/to-file")->uid, 65534u);
  EXPECT_EQ(look(rest + "/t/ns.txt")->mtime.tv_nsec, 123456789);
  EXPECT_EQ(look(rest + "/t/modes/m4755")->mode, 04755u);
}

// Workers compress or read the next files while the writer is still on earlier ones, so a file
// may be read before its attributes are taken; reading moves an access time older than a day.
// Each file still comes back with the access time it had before the backup, raw and compressed.
TEST(CliAttributesAhead, FilesWorkedOnAheadKeepTheAccessTimeTheyHadBefore) {
  constexpr std::int64_t k2001 = 1000000000;
  for (const std::string way : {"", "--compress-each"}) {
    SCOPED_TRACE(way.empty() ? "raw" : way);
    TestDirectory work;
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i) {
      names.push_back("t/f" + std::to_string(i) + ".txt");
      const std::string path = work.writeFile(
          "src/" + names.back(), std::string(2000 + 97 * static_cast<std::size_t>(i), 'a') + "\n");
      setTimes(path, k2001 + 100, 0, k2001, 500);
    }
    work.makeDirectory("out");
    const CliResult written = runCli(
        "backup --tree --recurse --threads 8 " + way + " --to " + quoted(work.join("out")) + " t",
        work.join("src"));
    ASSERT_EQ(written.status, 0) << written.err;
    TestDirectory rest;
    const CliResult restored =
        runCli("restore --tree " + quoted(work.join("out/pak.001")) + " " + quoted(rest.path()),
               work.path());
    ASSERT_EQ(restored.status, 0) << restored.err;
    for (const auto& name : names) {
      const auto got = look(rest.join(name));
      ASSERT_TRUE(got) << name;
      EXPECT_EQ(got->atime.tv_sec, k2001) << name;
      EXPECT_EQ(got->atime.tv_nsec, 500) << name;
    }
  }
}

// A damaged attribute record takes with it what only the record holds (here a link and a
// FIFO, and the file's mode): restore, test and list say so and exit 1, and the file's bytes
// still come back.
TEST(CliAttributesDamage, ADamagedRecordIsToldAndFailsRestoreTestAndList) {
  TestDirectory work;
  work.writeFile("src/t/secret.txt", "bytes of the file\n");
  ::chmod(work.join("src/t/secret.txt").c_str(), 0600);
  fs::create_symlink("secret.txt", work.join("src/t/link"));
  ASSERT_EQ(::mkfifo(work.join("src/t/pipe").c_str(), 0644), 0);
  work.makeDirectory("out");
  ASSERT_EQ(
      runCli("backup --tree --recurse --to " + quoted(work.join("out")) + " t", work.join("src"))
          .status,
      0);
  const std::string volume = work.join("out/pak.001");
  const std::string told = "Erreur : les attributs du backup sont illisibles";
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    if (damaged) {
      Bytes bytes = TestDirectory::readFile(volume);
      Bytes record;
      for (const PlainEntry& e : readPlainSet({bytes})) {
        if (e.name.find("attributs") != std::string::npos) record = e.data;
      }
      ASSERT_GT(record.size(), 8u);
      const auto at = std::search(bytes.begin(), bytes.end(), record.begin(), record.end());
      ASSERT_NE(at, bytes.end());
      at[static_cast<std::ptrdiff_t>(record.size() / 2)] ^= 0x10;
      work.writeFile("out/pak.001", bytes);
    }
    const std::string rest = work.join(damaged ? "rest-damaged" : "rest");
    const CliResult restored =
        runCli("restore --tree " + quoted(volume) + " " + quoted(rest), work.path());
    EXPECT_EQ(restored.status, damaged ? 1 : 0) << restored.err;
    EXPECT_EQ(restored.err.find(told) != std::string::npos, damaged) << restored.err;
    EXPECT_EQ(TestDirectory::readFile(rest + "/t/secret.txt"),
              TestDirectory::readFile(work.join("src/t/secret.txt")));
    EXPECT_EQ(fs::is_symlink(rest + "/t/link"), !damaged);
    for (const char* command : {"test ", "list "}) {
      const CliResult r = runCli(command + quoted(volume), work.path());
      EXPECT_EQ(r.status, damaged ? 1 : 0) << command << r.err;
      EXPECT_EQ(r.err.find(told) != std::string::npos, damaged) << command << r.err;
    }
  }
}

}  // namespace
}  // namespace pavek::test
