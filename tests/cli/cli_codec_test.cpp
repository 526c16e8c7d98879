/*
 * Runs compress and expand on a folder f and checks what they leave on disk: the source, an older
 * target, links and half-written files. Each test starts from the fixture's log.txt, whose bytes
 * stay in original as the reference, and those that need a stream pack it to log.huf first. The
 * folder listing is mostly compared as a whole, so a leftover file fails a test just as a missing
 * one does.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

std::string text(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += "line " + std::to_string(i * 31 % 977) + " of the log\n";
  return t;
}

// Sorted because directory_iterator promises no order. Names that start with a dot are listed too,
// which the signal test relies on.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class CliCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    work.writeFile("f/log.txt", text(20000));
    original = TestDirectory::readFile(work.join("f/log.txt"));
  }
  TestDirectory work;
  std::vector<std::uint8_t> original;
};

TEST_F(CliCodec, ATargetThatIsTheSourceIsRefusedAndTheSourceKept) {
  ASSERT_EQ(runCli("compress log.txt log.huf", work.join("f")).status, 0);
  const auto packed = TestDirectory::readFile(work.join("f/log.huf"));
  ASSERT_EQ(::symlink("log.txt", work.join("f/link-to-log").c_str()), 0);
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // would not show that it is log.huf.
  ASSERT_EQ(::link(work.join("f/log.huf").c_str(), work.join("f/hard.huf").c_str()), 0);
  const std::string cases[] = {
      "compress log.txt log.txt",     "compress log.txt ./log.txt", "compress log.txt link-to-log",
      "compress link-to-log log.txt", "expand log.huf log.huf",     "expand log.huf hard.huf",
  };
  for (const auto& words : cases) {
    const CliResult r = runCli(words, work.join("f"));
    // Status 2 marks a refused command line, unlike the 255 of an expand that fails on its data.
    EXPECT_EQ(r.status, 2) << words << "\n" << r.err;
    EXPECT_NE(r.err.find("est le fichier source"), std::string::npos) << words << "\n" << r.err;
  }
  EXPECT_EQ(TestDirectory::readFile(work.join("f/log.txt")), original);
  EXPECT_EQ(TestDirectory::readFile(work.join("f/log.huf")), packed);
  EXPECT_EQ(namesIn(work.join("f")),
            (std::vector<std::string>{"hard.huf", "link-to-log", "log.huf", "log.txt"}));
}

TEST_F(CliCodec, AFailedExpandLeavesNoPartialTargetAndKeepsAnOlderOne) {
  ASSERT_EQ(runCli("compress log.txt log.huf", work.join("f")).status, 0);
  auto packed = TestDirectory::readFile(work.join("f/log.huf"));
  packed.resize(packed.size() / 2);  // the stream ends in the middle of the codes
  work.writeFile("f/cut.huf", packed);
  work.writeFile("f/older.txt", "what was there before\n");

  CliResult r = runCli("expand cut.huf fresh.txt", work.join("f"));
  EXPECT_EQ(r.status, 255) << r.err;
  // No target existed before this run, so none may appear; the next run checks the other case,
  // where an older file must survive.
  EXPECT_FALSE(fs::exists(work.join("f/fresh.txt")));
  r = runCli("expand cut.huf older.txt", work.join("f"));
  EXPECT_EQ(r.status, 255) << r.err;
  const std::string before = "what was there before\n";
  EXPECT_EQ(TestDirectory::readFile(work.join("f/older.txt")),
            std::vector<std::uint8_t>(before.begin(), before.end()));
  EXPECT_EQ(namesIn(work.join("f")),
            (std::vector<std::string>{"cut.huf", "log.huf", "log.txt", "older.txt"}));

  // A whole stream replaces the older file, which keeps its permissions.
  ::chmod(work.join("f/older.txt").c_str(), 0640);
  r = runCli("expand log.huf older.txt", work.join("f"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TestDirectory::readFile(work.join("f/older.txt")), original);
  // The whole set is compared with 0640, so one bit more or less fails.
  EXPECT_EQ(fs::status(work.join("f/older.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CliCodec, ATargetReachedThroughALinkIsReplacedWhereTheLinkPoints) {
  ASSERT_EQ(runCli("compress log.txt log.huf", work.join("f")).status, 0);
  work.writeFile("f/real.txt", "old");
  ASSERT_EQ(::symlink("real.txt", work.join("f/via-link").c_str()), 0);
  const CliResult r = runCli("expand log.huf via-link", work.join("f"));
  ASSERT_EQ(r.status, 0) << r.err;
  // symlink_status looks at the link itself; plain status would follow it and report the regular
  // file behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work.join("f/via-link"))));
  EXPECT_EQ(TestDirectory::readFile(work.join("f/real.txt")), original);
}

TEST_F(CliCodec, ASignalEndsACompressionAtOnceAndTakesItsUnfinishedFileAlong) {
  std::string big;
  // The unsigned product wraps modulo 2^32, giving varied numbers: 0, 2654435761, 1013904226.
  // About 50 million bytes keep the compression running long enough to be interrupted.
  for (int i = 0; big.size() < (48u << 20); ++i) big += std::to_string(i * 2654435761u) + "\n";
  work.writeFile("f/big.txt", big);
  // On a busy machine the compression can end between the look and the signal: such a try
  // tells nothing, so it is made again; only a try where the signal landed mid-way counts.
  bool landed = false;
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    // A finished earlier try leaves big.huf behind, which would make this try look finished as
    // well.
    std::filesystem::remove(work.join("f/big.huf"));
    CliProcess compress("compress big.txt big.huf", work.join("f"));
    bool aside = false;
    // Polls until a name starting with .big.huf shows that writing has begun, or until the process
    // ends by itself.
    while (!aside && compress.running()) {
      for (const auto& name : namesIn(work.join("f")))
        aside = aside || name.rfind(".big.huf", 0) == 0;
    }
    if (!aside) continue;  // ended before the signal
    compress.signal(SIGINT);
    const auto result = compress.wait();
    const auto names = namesIn(work.join("f"));
    if (result.signal != SIGINT ||
        std::find(names.begin(), names.end(), "big.huf") != names.end()) {
      continue;  // the whole file was written before the signal came
    }
    landed = true;
    EXPECT_EQ(names, (std::vector<std::string>{"big.txt", "log.txt"}));
  }
  // Without this check, five tries that all missed would pass with nothing tested.
  EXPECT_TRUE(landed) << "the compression always ended before the signal";
}

}  // namespace
}  // namespace pavek::test
