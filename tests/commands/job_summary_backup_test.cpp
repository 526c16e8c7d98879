#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "engine/backup_run.h"

namespace pavek::test {
namespace {

// The box after a backup counts what the set holds: files and their bytes, the disks it took.
TEST_F(CommandFixture, ABackupEndsWithItsFiguresForTheBox) {
  useDisks(8 * 1024);
  file("a.txt", 5000, 1);
  file("b.txt", 6000, 2);
  add("c:\\", {"a.txt", "b.txt"});
  ui.expectDisk("Veuillez insérer le premier disk .");
  commands->backup().Backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  ASSERT_EQ(view.summaries.size(), 1u);
  const JobSummary& summary = view.summaries.front();
  EXPECT_EQ(summary.kind, JobSummary::Kind::Backup);
  EXPECT_FALSE(summary.stopped);
  EXPECT_EQ(summary.files, 2u);
  EXPECT_EQ(summary.bytes, 11000u);
  EXPECT_EQ(summary.disks, shelf->highest());
  EXPECT_GT(summary.disks, 1);
  EXPECT_TRUE(summary.leftOut.empty());
}

// What was left out keeps its cause: from the writer, or after " : " for a line passed over
// before writing.
TEST(JobSummaryOfBackup, LeftOutItemsKeepTheirCauses) {
  BackupOutcome outcome;
  outcome.end = BackupEnd::Declined;
  outcome.notAccessible = {"c:\\docs (répertoire) : Permission non accordée", "c:\\a.bin",
                           "c:\\b.bin"};
  outcome.notStored = {{"c:\\a.bin", "il fait 5 octets de trop"}, {"c:\\b.bin", ""}};
  outcome.filesWritten = 4;
  outcome.disks = 2;
  outcome.mediumOut = true;
  const JobSummary summary = JobSummary::ofBackup(outcome, 61);
  EXPECT_TRUE(summary.stopped);
  EXPECT_TRUE(summary.diskReleased);
  EXPECT_EQ(summary.seconds, 61);
  ASSERT_EQ(summary.leftOut.size(), 3u);
  EXPECT_EQ(summary.leftOut[0].path, "c:\\docs (répertoire)");
  EXPECT_EQ(summary.leftOut[0].cause, "Permission non accordée");
  EXPECT_EQ(summary.leftOut[1].cause, "il fait 5 octets de trop");
  EXPECT_EQ(summary.leftOut[2].cause, "");
}

TEST_F(CommandFixture, ACancelledBackupShowsNoBox) {
  useDisks(8 * 1024);
  file("a.txt", 10, 1);
  add("c:\\", {"a.txt"});
  ui.expectDisk("Veuillez insérer le premier disk .", Answer::Cancel);
  commands->backup().Backup();
  EXPECT_TRUE(view.summaries.empty());
}

}  // namespace
}  // namespace pavek::test
