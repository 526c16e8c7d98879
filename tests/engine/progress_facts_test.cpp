/*
 * Runs a whole backup onto simulated disks and then checks the log of progress calls the scripted
 * user interface kept. A temporary folder plays drive c: and a disk shelf plays a:, both reached
 * through the current drive table, which is shared state and so is saved and put back. The log is
 * read by the word that starts a line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_shelf.h"
#include "engine/backup_run.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

// Keeps the log's order and cuts the prefix off, so "disk 2" with prefix "disk " gives "2". rfind
// from position 0 matches at the start of the line or not at all.
std::vector<std::string> withPrefix(const std::vector<std::string>& log, const std::string& p) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    if (line.rfind(p, 0) == 0) out.push_back(line.substr(p.size()));
  }
  return out;
}

// The progress window hears which file is written, how far the bytes are and which disk is
// in the drive; the figures only ever grow and end at the total.
TEST(ProgressFacts, ABackupTellsEntryBytesAndDisk) {
  TestDirectory place;
  place.writeFile("c/src/a.txt", std::string(3000, 'a'));
  place.writeFile("c/src/b.bin", std::string(6000, 'b'));
  // The sources make 3000 + 6000 = 9000 bytes, more than one disk of 8192 holds, so the run has to
  // ask for a second.
  DiskShelf shelf('a', 8192, 512);
  const DriveTable saved = DriveTable::current();
  DriveTable::setCurrent(DriveTable({Drive{'c', place.path() + "/c"}, shelf.drive()}));
  ScriptedUi ui;
  ui.logProgressFacts(true);
  shelf.attach(ui);
  {
    ArchiveOptions options;
    options.basePath = "a:\\pak.";
    options.driveLetter = 'a';
    BackupRun run(ui, options);
    const BackupOutcome outcome = run.run({"c:\\src\\a.txt", "c:\\src\\b.bin"});
    EXPECT_TRUE(outcome.finished);
  }
  // The checks above are EXPECTs, which do not leave the test, so a failed one still gets here;
  // the ASSERTs come after the table is back.
  DriveTable::setCurrent(saved);
  const std::vector<std::string>& log = ui.progressLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "caption 60 Fichier"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "caption 90 Backup"), log.end());
  EXPECT_EQ(withPrefix(log, "entry "),
            (std::vector<std::string>{"c:\\src\\a.txt", "c:\\src\\b.bin"}));
  EXPECT_EQ(withPrefix(log, "disk "), (std::vector<std::string>{"1", "2"}));
  const std::vector<std::string> bytes = withPrefix(log, "bytes ");
  ASSERT_FALSE(bytes.empty());
  std::uint64_t last = 0;
  for (const std::string& figure : bytes) {
    const std::size_t slash = figure.find('/');
    ASSERT_NE(slash, std::string::npos);
    const std::uint64_t done = std::stoull(figure.substr(0, slash));
    EXPECT_EQ(figure.substr(slash + 1), "9000");
    // Equal neighbours pass: a figure may be told twice but may not fall.
    EXPECT_GE(done, last);
    EXPECT_LE(done, 9000u);
    last = done;
  }
  EXPECT_EQ(bytes.back(), "9000/9000");
}

}  // namespace
}  // namespace pavek::test
