/*
 * Stops running backups and restores with signals and checks what they leave behind. The tests
 * watch a folder fill up to know that the command is in the middle of its work, send the signal,
 * then look at the exit, the temporary files and the data on disk. The fixture gives each test its
 * own source tree, with out for the volumes and rest for the restored files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli_process.h"
#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 60;

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) {
    // The product wraps modulo 2^32. The low bits of such a generator repeat after a few steps, so
    // the byte is taken from bits 23 to 30: seed 1 gives 1103527590, whose first byte is 131.
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// Starting at 100 keeps three digits, f100.bin to f159.bin, so the names sort in the order of i.
std::string fileName(int i) {
  return "f" + std::to_string(100 + i) + ".bin";
}

// A folder that does not exist yet counts as 0 instead of throwing, since the callers look before
// the command has made it. Files still being written count too.
std::size_t entriesIn(const std::string& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

// True means the count was seen while the process ran; it can still end before the caller's
// signal. False means it ended first, even if the folder was full by then.
bool waitForEntries(const std::string& folder, std::size_t count, CliProcess& process) {
  while (process.running()) {
    if (entriesIn(folder) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A tree of 60 MB in files of 1 MB, large enough for a signal to arrive in the middle of its
// backup or restore.
class CliStop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      work.writeFile("src/tree/" + fileName(i), noise(1 << 20, static_cast<std::uint32_t>(i)));
    }
    work.makeDirectory("out");
    work.makeDirectory("rest");
  }
  std::string backupWords() const {
    return "backup --recurse --tree --disk-size 1.44M --to " + quoted(work.join("out")) + " tree";
  }
  // The greatest path is the last volume because the numbers are padded, as in pak.001. The end
  // record that leads to the catalogue is there, so list and restore start from it. Empty when out
  // holds no file.
  std::string lastVolume() const {
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join("out"))) {
      if (e.is_regular_file()) last = std::max(last, e.path().string());
    }
    return last;
  }
  // Every file restored is whole; answers how many there are.
  std::size_t checkRestored() const {
    std::size_t n = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string back = work.join("rest/tree/" + fileName(i));
      // A missing file is no failure here: the callers judge the count.
      if (!fs::exists(back)) continue;
      ++n;
      EXPECT_EQ(TestDirectory::readFile(back),
                TestDirectory::readFile(work.join("src/tree/" + fileName(i))))
          << back;
    }
    return n;
  }
  TestDirectory work;
};

class CliStopSignal : public CliStop, public ::testing::WithParamInterface<int> {};

TEST_P(CliStopSignal, ASignalStopsTheBackupAndLeavesARestorableSet) {
  CliProcess backup(backupWords(), work.join("src"));
  // Four volumes of 1.44M hold less than 6 MB of the 60, so most of the backup is still to come.
  ASSERT_TRUE(waitForEntries(work.join("out"), 4, backup)) << "ended before the signal";
  backup.signal(GetParam());
  const CliResult r = backup.wait();
  // No ending signal and status 1: the command caught the signal and left by its own exit.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Backup interrompu"), std::string::npos) << r.err;
  EXPECT_TRUE(backup.temporaryFilesGone());

  const CliResult listed = runCli("list " + quoted(lastVolume()), work.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The listing has one line per entry, so the newlines give the number of files the set claims to
  // hold. The restore below must bring back exactly that many, each whole.
  const auto entries = std::count(listed.out.begin(), listed.out.end(), '\n');
  EXPECT_GT(entries, 0);
  EXPECT_LT(entries, kFiles);
  const CliResult restored = runCli(
      "restore --tree " + quoted(lastVolume()) + " " + quoted(work.join("rest")), work.path());
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(checkRestored(), static_cast<std::size_t>(entries));
}

TEST_P(CliStopSignal, ASignalStopsARestoreAndDropsTheFileInProgress) {
  ASSERT_EQ(runCli(backupWords(), work.join("src")).status, 0);
  // A restore can end between the look and the signal on a busy machine: such a try tells
  // nothing and is made again; only one the signal stopped counts.
  bool landed = false;
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    // Files of an earlier try would satisfy the wait at once, before this restore has written
    // anything.
    fs::remove_all(work.join("rest/tree"));
    CliProcess restore("restore --tree " + quoted(lastVolume()) + " " + quoted(work.join("rest")),
                       work.path());
    if (!waitForEntries(work.join("rest/tree"), 3, restore)) continue;  // ended before it
    restore.signal(GetParam());
    const CliResult r = restore.wait();
    if (r.signal == 0 && r.status == 0) continue;  // every file was written before it came
    // Set before the checks, so that a failed one ends the loop instead of being hidden by another
    // try.
    landed = true;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Restauration interrompue"), std::string::npos) << r.err;
    EXPECT_TRUE(restore.temporaryFilesGone());
    // A partly written file left under its final name would fail the comparison in here.
    const std::size_t whole = checkRestored();
    EXPECT_GT(whole, 0u);
    EXPECT_LT(whole, static_cast<std::size_t>(kFiles));
  }
  EXPECT_TRUE(landed) << "the restore always ended before the signal";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
      // The last name stands for every other signal, so one added to the values needs its own name
      // here: test names must be unique.
      return std::string(info.param == SIGINT ? "Int" : info.param == SIGTERM ? "Term" : "Hup");
    });

TEST_F(CliStop, ASecondSignalEndsAtOnceAndTheWorkFilesStillGo) {
  // Reading the code from a pipe nobody writes to keeps the command waiting.
  const std::string fifo = work.join("code-pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CliProcess backup("backup --protect --code-file " + quoted(fifo) + " --disk-size 1.44M --to " +
                        quoted(work.join("out")) + " tree",
                    work.join("src"));
  // Its work folder is made once the signals are taken: wait for it.
  while (backup.running() && fs::is_empty(backup.temporaryDirectory())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Leaves time to get from making the folder to waiting on the pipe.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  backup.signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(backup.running());  // the first one is a stop request
  backup.signal(SIGINT);
  const CliResult r = backup.wait(10);
  // Here the signal itself ends the process, unlike the single stop request with its status 1, and
  // the temporary files must be gone all the same.
  EXPECT_EQ(r.signal, SIGINT) << r.err;
  EXPECT_TRUE(backup.temporaryFilesGone());
}

TEST_F(CliStop, ListingIntoAClosedPipeEndsCleanly) {
  TestDirectory many;
  for (int i = 0; i < 400; ++i) many.writeFile("src/d/entry-" + std::to_string(i) + ".txt", "x");
  many.makeDirectory("out");
  ASSERT_EQ(
      runCli("backup --tree --to " + quoted(many.join("out")) + " d", many.join("src")).status, 0);
  CliProcess list("list " + quoted(many.join("out/pak.001")), many.path(),
                  CliProcess::Stdout::ClosedPipe);
  const CliResult r = list.wait();
  // Writing to a pipe without a reader raises SIGPIPE, which kills by default; the command must
  // exit with 1 instead, and without a message.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_TRUE(list.temporaryFilesGone(0));
}

}  // namespace
}  // namespace pavek::test
