/*
 * Backs up a small folder, opens the resulting set in restore mode, then changes the folder on
 * disk and checks the differences that Compare reports. The stages build on each other: Compare
 * becomes available once restore mode is on and drive c is being browsed, and it answers an empty
 * list while the disk still matches the set.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"

namespace pavek::test {
namespace {

const std::string kFirstDisk = "Veuillez insérer le premier disk .";

class CompareTest : public CommandFixture {};

TEST_F(CompareTest, ComparesTheOpenSetWithTheFolderBeingBrowsed) {
  // Outside restore mode there is nothing to compare.
  ui.expectMessage("Comparer demande un backup ouvert : passez d'abord en mode restore.");
  EXPECT_TRUE(commands->compare().Compare().empty());
  EXPECT_FALSE(commands->compare().available());

  file("docs/a.txt", 100, 1);
  file("docs/b.txt", 200, 2);
  add("c:\\", {"[docs]"});
  view.optionStates.tree = true;
  view.optionStates.recurse = true;
  ui.expectDisk(kFirstDisk);
  commands->backup().Backup();
  list().ClearSelection();
  ASSERT_TRUE(ui.allExpectationsMet());

  view.targetDrive = "[-a-]";
  commands->restoreMode().Restore();
  ASSERT_TRUE(commands->restoreMode().inRestoreMode());
  view.driveSelected = "[-c-]";
  commands->browsing().DriveChanged();
  ASSERT_TRUE(commands->compare().available());
  EXPECT_TRUE(commands->compare().Compare().empty());

  // One byte longer with the same last argument, so the size is what gets reported, 101 against
  // 100. With b.txt left only in the set and c.txt only on disk, each of the three report texts
  // appears once.
  file("docs/a.txt", 101, 1);
  std::filesystem::remove(source.join("docs/b.txt"));
  file("docs/c.txt", 5, 3);
  EXPECT_EQ(commands->compare().Compare(),
            (Texts{"modifié : docs\\a.txt (taille : 101 octets au lieu de 100)",
                   "absent du disque : docs\\b.txt", "absent du backup : docs\\c.txt"}));
  EXPECT_EQ(commands->compare().comparedFolder(), "c:\\");
  EXPECT_TRUE(ui.allExpectationsMet());
}

}  // namespace
}  // namespace pavek::test
