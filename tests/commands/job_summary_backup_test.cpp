#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"

namespace pavek::test {
namespace {

// The box after a backup counts what the set holds: files and their bytes, the disks it took;
// a file the set cannot hold is named among those left out.
TEST_F(CommandFixture, ABackupEndsWithItsFiguresForTheBox) {
  useDisks(8 * 1024);
  file("a.txt", 5000, 1);
  file("b.txt", 6000, 2);
  // A file of 4 GiB cannot be stored (sparse here, so nothing of it is read).
  file("huge.bin", 10);
  std::filesystem::resize_file(source.join("huge.bin"), std::uint64_t{4} << 30);
  add("c:\\", {"a.txt", "b.txt", "huge.bin"});
  ui.expectDisk("Veuillez insérer le premier disk .");
  ui.expectMessage(
      "Impossible d'accèder au fichier:\nhuge.bin\n\nVoulez-vous passer au fichier suivant ?",
      Answer::Yes);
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
  ASSERT_EQ(summary.leftOut.size(), 1u);
  EXPECT_EQ(summary.leftOut[0].path, "c:\\huge.bin");
  EXPECT_EQ(summary.leftOut[0].cause, "il fait 4294967296 octets, 4 Gio ou plus");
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
