#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "engine/backup_run.h"
#include "engine/opened_set.h"

namespace pavek::test {
namespace {

const char kDisk2[] = "Veuillez insérer le disk 2.";
const char kUnfinished[] =
    "Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a été refusé. Les "
    "fichiers déjà écrits pourront être sauvés au prochain démarrage, ou par pavek-cli recover.";
// The same when no file was written whole: nothing can be saved.
const char kNothingToSave[] =
    "Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a été refusé. "
    "Aucun fichier n'a été écrit en entier : il n'y a rien à sauver.";

// The writer's next-disk request offers Cancel: a user without another disk can get out.
class ArchiveDiskCancelTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    // Disk 1 takes a whole and the first block of b, then asks for disk 2.
    useDisks(4096);
    pa = file("a.bin", pattern(3000, 1));
    pb = file("b.bin", pattern(3000, 2));
  }

  BackupOutcome run() {
    BackupRun backup(ui, {.basePath = "a:\\pak.", .driveLetter = 'a'});
    return backup.run({pa, pb});
  }

  // The entry names of the set on the shelf, as a restore sees them.
  std::vector<std::string> readBack() {
    ScriptedUi reader;
    shelf->attach(reader);
    OpenedSet set(reader, 'a');
    std::vector<std::string> names;
    for (const auto& e : set.entries()) names.push_back(e.name);
    return names;
  }

  std::string pa, pb;
};

TEST_F(ArchiveDiskCancelTest, CancelAtADataDiskStopsAndTheCatalogueGoesOnTheNextDisk) {
  ui.expectDisk(kDisk2, Answer::Cancel);
  ui.expectMessage("Backup interrompu");
  ui.expectDisk(kDisk2, Answer::Ok, [this] { shelf->insert(2); });
  const BackupOutcome outcome = run();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(outcome.end, BackupEnd::Stopped);
  EXPECT_TRUE(outcome.finished);
  for (const Prompt& p : ui.prompts()) {
    if (p.kind == Prompt::Kind::Disk) {
      EXPECT_EQ(p.buttons, Buttons::OkCancel);
    }
  }
  EXPECT_EQ(readBack(), (std::vector<std::string>{"a.bin"}));  // b, cut short, is dropped
}

TEST_F(ArchiveDiskCancelTest, CancelAtTheCataloguesDiskSaysTheSetIsUnfinishedAndKeepsTheVolumes) {
  ui.expectDisk(kDisk2, Answer::Cancel);
  ui.expectMessage("Backup interrompu");
  ui.expectDisk(kDisk2, Answer::Cancel);
  ui.expectMessage(kUnfinished);
  const BackupOutcome outcome = run();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_FALSE(outcome.finished);
  // Volume 1 stays as written: the set identifier, a, and the first block of b.
  const auto v1 = shelf->readFile(1, "pak.001");
  ASSERT_EQ(v1.size(), 2u + 3000u + 1024u);
  const Bytes a = pattern(3000, 1);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), v1.begin() + 2));
  EXPECT_EQ(shelf->fileNames(2), std::vector<std::string>{});
}

// A target that is not there at all (no such drive): the first block asks for disk 1 again and
// again until the user cancels, and then for the catalogue's disk.
TEST_F(ArchiveDiskCancelTest, ATargetThatIsNotReadyCanBeGivenUp) {
  ui.expectMessage("Impossible de créer le fichier q:\\pak.001 sur ce disk.");
  ui.expectDisk("Veuillez insérer le disk 1.", Answer::Cancel);
  ui.expectMessage("Backup interrompu");
  ui.expectDisk("Veuillez insérer le disk 1.", Answer::Cancel);
  ui.expectMessage(kNothingToSave);
  BackupRun backup(ui, {.basePath = "q:\\pak.", .driveLetter = 'q'});
  const BackupOutcome outcome = backup.run({pa});
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(outcome.end, BackupEnd::Stopped);
  EXPECT_FALSE(outcome.finished);
}

}  // namespace
}  // namespace pavek::test
