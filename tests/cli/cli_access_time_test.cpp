#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "ordinary_user.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

constexpr time_t kOldAccess = 1500000000;  // older than a day: a read would move it

timespec accessTimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_atim;
}

// Makes a tree of files whose access times are older than a day (a read would move them),
// backs it up with options, makes an increment with checksums, compares and restores it: the
// source's access times stay as they were, and the restored files carry them.
void readAndCheck(const TestDirectory& work, const std::string& options) {
  std::vector<std::string> names;
  for (int f = 0; f < 12; ++f) names.push_back("t/f" + std::to_string(f) + ".txt");
  const CliResult b =
      runCli("backup " + options + " --to " + quoted(work.join("set")) + " t", work.join("src"));
  ASSERT_EQ(b.status, 0) << b.err;
  const CliResult i =
      runCli("backup --tree --recurse --checksum --name inc --since " +
                 quoted(work.join("set/pak.001")) + " --to " + quoted(work.join("inc")) + " t",
             work.join("src"));
  EXPECT_EQ(i.status, 0) << i.err;
  const CliResult k = runCli("compare " + quoted(work.join("set/pak.001")), work.join("src"));
  EXPECT_EQ(k.status, 0) << k.out << k.err;
  fs::create_directories(work.join("out"));
  const CliResult r =
      runCli("restore --tree " + quoted(work.join("set/pak.001")) + " " + quoted(work.join("out")),
             work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    const timespec source = accessTimeOf(work.join("src/" + n));
    EXPECT_EQ(source.tv_sec, kOldAccess);
    EXPECT_EQ(source.tv_nsec, 250);
    const timespec back = accessTimeOf(work.join("out/" + n));
    EXPECT_EQ(back.tv_sec, kOldAccess);
    EXPECT_EQ(back.tv_nsec, 250);
  }
}

// Every way of reading the files of a tree (the writer, the workers that compress or read
// ahead, the checksums of an increment, compare) leaves their access times as they were, and
// the set keeps those times: for root (any file), and for an ordinary user (their own files).
TEST(CliAccessTimes, ReadingTheSourceLeavesItsAccessTimes) {
  struct Case {
    const char* what;
    const char* options;
  };
  const std::vector<Case> cases = {
      {"raw", "--tree --recurse"},
      {"raw, read ahead", "--tree --recurse --threads 4"},
      {"compressed on workers", "--tree --recurse --compress-each --threads 4"},
      {"compressed by the writer", "--tree --recurse --compress-each --threads 1"},
  };
  for (const bool ordinary : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (ordinary ? ", ordinary user" : ""));
      TestDirectory work;
      for (int f = 0; f < 12; ++f) {
        std::vector<std::uint8_t> bytes(20000 + 997 * f);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 61);
        const std::string path = work.join("src/t/f" + std::to_string(f) + ".txt");
        work.writeFile("src/t/f" + std::to_string(f) + ".txt", bytes);
        const timespec times[2] = {{kOldAccess, 250}, {kOldAccess + 100, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      }
      if (ordinary) {
        asOrdinaryUser({work.path()}, [&] { readAndCheck(work, c.options); });
      } else {
        readAndCheck(work, c.options);
      }
    }
  }
}

}  // namespace
}  // namespace pavek::test
