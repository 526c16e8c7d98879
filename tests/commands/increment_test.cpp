#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "command_fixture.h"
#include "engine/backup_run.h"
#include "engine/increment_base.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

const std::string kFirstDisk = "Veuillez insérer le premier disk .";
const std::string kLastDisk = "Veuillez insérer le dernier disk du backup.";

// Full sets on the shelf of drive a, incremental ones in the folder of drive b.
class IncrementTest : public CommandFixture {
 protected:
  IncrementTest() { useDisks(16 * 1024, {Drive{'b', later.path()}}); }

  // Backs up [docs] with the tree onto the drive of entry ("[-a-]").
  void backUp(const std::string& entry) {
    list().ClearSelection();
    add("c:\\", {"[docs]"});
    view.targetDrive = entry;
    view.optionStates.tree = true;
    view.optionStates.recurse = true;
    ui.expectDisk(kFirstDisk);
    commands->backup().Backup();
    list().ClearSelection();
    ASSERT_TRUE(ui.allExpectationsMet());
  }
  // Restores the whole set in drive b into drive d, as the window's two Restore clicks do.
  void restoreAllOfLater() {
    view.targetDrive = "[-b-]";
    list().ClearSelection();
    commands->restoreMode().Restore();
    ASSERT_TRUE(commands->restoreMode().inRestoreMode());
    view.driveSelected = "[-d-]";
    commands->browsing().DriveChanged();
    ui.expectMessage("Voulez restaurer uniquement les fichiers sélectionnés ?", Answer::No);
    commands->restoreMode().Restore();
  }
  // The set in drive b: its entry names, and its increment record.
  struct Incremental {
    Texts names;
    std::optional<IncrementRecord> record;
    std::uint16_t identifier = 0;
  };
  Incremental readLater() {
    Incremental out;
    ScriptedUi reader;
    reader.expectDisk(kLastDisk);
    OpenedSet set(reader, 'b');
    EXPECT_TRUE(set.isOpen());
    if (!set.isOpen()) return out;
    for (const CatalogueEntry& e : set.entries()) out.names.push_back(e.name);
    std::sort(out.names.begin(), out.names.end());
    out.record = IncrementBase::recordOf(set);
    out.identifier = set.reader().setIdentifier();
    return out;
  }
  void touch(const std::string& relative, std::time_t when) {
    const struct utimbuf times { when, when };
    ASSERT_EQ(::utime(source.join(relative).c_str(), &times), 0);
  }

  TestDirectory later;
};

TEST_F(IncrementTest, OnlyWhatChangedIsWrittenWithTheRecordAndTheBoxCountsTheRest) {
  file("docs/a.txt", 100, 1);
  file("docs/b.txt", 200, 2);
  file("docs/same.txt", 50, 3);
  file("docs/sub/c.txt", 60, 4);
  file("docs/notes.log", 10, 5);
  file("docs/run.sh", 10, 6);
  backUp("[-a-]");
  ASSERT_EQ(view.summaries.size(), 1u);
  EXPECT_EQ(view.summaries.back().reference, "");

  EXPECT_TRUE(commands->increment().chooseReference('a'));
  ASSERT_TRUE(commands->increment().active());
  const std::uint16_t full = commands->increment().base()->identifier;
  EXPECT_EQ(commands->increment().statusText().rfind("Incrémental depuis pak (", 0), 0u)
      << commands->increment().statusText();

  file("docs/a.txt", 101, 1);                                    // its size
  touch("docs/sub/c.txt", 1000000000);                           // its time alone
  fs::permissions(source.join("docs/run.sh"), fs::perms(0700));  // its mode alone
  fs::remove(source.join("docs/b.txt"));                         // deleted
  file("docs/d.txt", 5, 7);                                      // new
  // Excluded now: left out, not deleted.
  commands->exclusions().apply({.patterns = {"*.log"}});
  const std::size_t drives = DriveTable::current().drives().size();
  backUp("[-b-]");
  EXPECT_EQ(DriveTable::current().drives().size(), drives);  // the record's drive is gone

  const Incremental i1 = readLater();
  EXPECT_EQ(i1.names, (Texts{"docs\\a.txt", "docs\\d.txt", "docs\\run.sh", "docs\\sub\\c.txt",
                             std::string(IncrementRecord::kName)}));
  ASSERT_TRUE(i1.record);
  EXPECT_EQ(i1.record->referenceIdentifier, full);
  EXPECT_EQ(i1.record->referenceName, "pak");
  EXPECT_EQ(i1.record->deleted, (Texts{"docs\\b.txt"}));
  ASSERT_EQ(view.summaries.size(), 2u);
  const JobSummary& box = view.summaries.back();
  EXPECT_EQ(box.reference, "pak");
  EXPECT_EQ(box.files, 4u);  // the record is not counted
  EXPECT_EQ(box.bytes, 101u + 5u + 10u + 60u);
  EXPECT_EQ(box.unchanged, 1u);
  EXPECT_EQ(box.deleted, 1u);
  EXPECT_NE(box.text().find("Inchangés, non écrits : 1\nSupprimés depuis : 1"), std::string::npos)
      << box.text();

  // Restored in the window over the full set, it says which set comes first, and leaves no
  // record behind.
  view.targetDrive = "[-b-]";
  list().ClearSelection();
  commands->restoreMode().Restore();
  ASSERT_TRUE(commands->restoreMode().inRestoreMode());
  view.driveSelected = "[-d-]";
  commands->browsing().DriveChanged();
  ui.expectMessage("Voulez restaurer uniquement les fichiers sélectionnés ?", Answer::No);
  const std::size_t boxes = view.summaries.size();
  commands->restoreMode().Restore();
  ASSERT_EQ(view.summaries.size(), boxes + 1);
  const JobSummary& restored = view.summaries.back();
  EXPECT_EQ(restored.files, 4u);
  EXPECT_NE(restored.text().find("il suit le backup pak (identifiant "), std::string::npos)
      << restored.text();
  EXPECT_NE(restored.text().find("Supprimés depuis, laissés ici : 1"), std::string::npos);
  EXPECT_TRUE(fs::exists(this->restored.join("docs/d.txt")));
  EXPECT_FALSE(fs::exists(this->restored.join(std::string(IncrementRecord::kName))));
  EXPECT_TRUE(ui.allExpectationsMet());

  // The incremental set follows the one held: the chain grows, and the next backup follows
  // both.
  EXPECT_TRUE(commands->increment().chooseReference('b'));
  EXPECT_EQ(commands->increment().base()->sets, 2u);
  EXPECT_NE(commands->increment().statusText().find("chaîne de 2 backups"), std::string::npos);
  EXPECT_EQ(commands->increment().base()->tree.count("docs\\b.txt"), 0u);
  EXPECT_TRUE(ui.allExpectationsMet());

  // Alone, an incremental set is taken with a warning: everything else would be written again.
  commands->increment().forget();
  EXPECT_EQ(commands->increment().statusText(), "");
  ui.expectMessage("Ce backup est incrémental : il suit le backup pak (identifiant " +
                   [full] {
                     char t[8];
                     std::snprintf(t, sizeof t, "%04x", full);
                     return std::string(t);
                   }() +
                   ").\nPour ne sauver que ce qui a changé depuis le début de la chaîne, "
                   "choisissez d'abord ce backup-là, puis celui-ci.");
  EXPECT_TRUE(commands->increment().chooseReference('b'));
  EXPECT_EQ(commands->increment().base()->sets, 1u);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(IncrementTest, WithoutTheTreeOrWithoutASetNothingIsWritten) {
  file("docs/a.txt", 100, 1);
  // No set on the drive: nothing is held.
  ScriptedUi none;
  none.expectDisk(kLastDisk, Answer::Cancel);
  IncrementController alone(view, none);
  EXPECT_FALSE(alone.chooseReference('b'));
  EXPECT_FALSE(alone.active());
  EXPECT_TRUE(none.allExpectationsMet());

  backUp("[-a-]");
  ASSERT_TRUE(commands->increment().chooseReference('a'));
  list().ClearSelection();
  add("c:\\", {"[docs]"});
  view.targetDrive = "[-b-]";
  view.optionStates.tree = false;
  ui.expectMessage("Un backup incrémental demande l'option « R/S arbre ».");
  commands->backup().Backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(fs::is_empty(later.path()));
}

// A reference made without "R/S arbre" names no folder: it cannot serve a backup of the tree.
TEST_F(IncrementTest, AReferenceWithoutFolderNamesIsRefused) {
  file("docs/a.txt", 100, 1);
  file("docs/sub/b.txt", 100, 2);
  list().ClearSelection();
  add("c:\\", {"[docs]"});
  view.targetDrive = "[-a-]";
  view.optionStates.tree = false;
  view.optionStates.recurse = true;
  ui.expectDisk(kFirstDisk);
  commands->backup().Backup();
  ASSERT_TRUE(ui.allExpectationsMet());
  ASSERT_TRUE(commands->increment().chooseReference('a'));
  ui.expectMessage(
      "Le backup de référence pak ne contient aucun nom de répertoire : il a été "
      "fait sans l'option « R/S arbre ».\nIl ne peut servir de référence au backup "
      "d'une arborescence ; choisissez « Backup complet » dans « Depuis un "
      "backup... ».\nLe backup n'est pas fait.");
  const std::size_t drives = DriveTable::current().drives().size();
  list().ClearSelection();
  add("c:\\", {"[docs]"});
  view.targetDrive = "[-b-]";
  view.optionStates.tree = true;
  commands->backup().Backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(fs::is_empty(later.path()));
  EXPECT_EQ(DriveTable::current().drives().size(), drives);
}

// "Sommes de contrôle": where the reference's times say nothing (a set without the attribute
// record keeps size and seconds only), a file rewritten to the same size and second is read
// again and, its CRC-32 changed, written.
TEST_F(IncrementTest, TheChecksumChoiceReadsAgainWhatTheTimesCannotTell) {
  constexpr std::time_t kWhen = 1500000000;
  file("docs/a.txt", 100, 1);
  file("docs/b.txt", 100, 2);
  touch("docs/a.txt", kWhen);
  touch("docs/b.txt", kWhen);
  ArchiveOptions options;
  options.basePath = "a:\\pak.";
  options.driveLetter = 'a';
  options.tree = true;
  options.attributes = false;
  ASSERT_TRUE(BackupRun(ui, options).run({"c:\\docs\\a.txt", "c:\\docs\\b.txt"}).finished);
  ASSERT_TRUE(ui.allExpectationsMet());
  file("docs/a.txt", 100, 3);
  touch("docs/a.txt", kWhen);
  ASSERT_TRUE(commands->increment().chooseReference('a'));

  struct Case {
    bool checksum;
    Texts written;
  };
  for (const Case& c : {Case{false, {std::string(IncrementRecord::kName)}},
                        Case{true, {"docs\\a.txt", std::string(IncrementRecord::kName)}}}) {
    for (const auto& e : fs::directory_iterator(later.path())) fs::remove_all(e.path());
    commands->increment().setChecksum(c.checksum);
    EXPECT_EQ(commands->increment().statusText().find(", sommes de contrôle") != std::string::npos,
              c.checksum);
    backUp("[-b-]");
    EXPECT_EQ(readLater().names, c.written) << c.checksum;
  }
}

// "Appliquer les suppressions": a restore of an incremental set with the tree over its
// reference removes what was deleted since, a folder only once nothing but that is left in it;
// without the choice, or without the tree, nothing goes and the box says so.
TEST_F(IncrementTest, TheWindowsRestoreAppliesTheDeletionsWhenAskedWithTheTree) {
  struct Case {
    bool apply;
    bool tree;
    bool putSince;  // a file put in the deleted folder after the reference was restored
    const char* said;
  };
  const Case cases[] = {
      {true, true, false,
       "Supprimés depuis, retirés d'ici : 3\nRépertoires supprimés depuis, "
       "retirés d'ici : 2\n"},
      {true, true, true,
       "retirés d'ici : 3\nLaissés ici malgré tout : 2\n  Erreur : le répertoire "
       "docs\\gone\\inner\\ n'est pas "
       "supprimé : il contient docs\\gone\\inner\\mine.txt, que le backup de référence "
       "n'avait pas."},
      {false, true, false, "Supprimés depuis, laissés ici : 3 (« Appliquer les suppressions » "},
      {true, false, false,
       "Les suppressions ne s'appliquent qu'à une restauration avec « R/S "
       "arbre »."},
  };
  file("docs/a.txt", 100, 1);
  file("docs/b.txt", 200, 2);
  file("docs/gone/g.txt", 30, 3);
  file("docs/gone/inner/h.txt", 30, 4);
  backUp("[-a-]");
  ASSERT_TRUE(commands->increment().chooseReference('a'));
  const TestDirectory reference;
  fs::copy(source.join("docs"), reference.join("docs"), fs::copy_options::recursive);
  fs::remove(source.join("docs/b.txt"));
  fs::remove_all(source.join("docs/gone"));
  file("docs/new.txt", 10, 5);
  backUp("[-b-]");
  commands->increment().forget();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    for (const auto& e : fs::directory_iterator(restored.path())) fs::remove_all(e.path());
    fs::copy(reference.join("docs"), restored.join("docs"), fs::copy_options::recursive);
    if (c.putSince) restored.writeFile("docs/gone/inner/mine.txt", "mine\n");
    commands->restoreMode().setApplyDeletions(c.apply);
    view.optionStates.tree = c.tree;
    ASSERT_NO_FATAL_FAILURE(restoreAllOfLater());
    EXPECT_TRUE(ui.allExpectationsMet());
    const std::string box = view.summaries.back().text();
    EXPECT_NE(box.find(c.said), std::string::npos) << box;
    const bool removed = c.apply && c.tree;
    EXPECT_EQ(fs::exists(restored.join("docs/b.txt")), !removed);
    EXPECT_EQ(fs::exists(restored.join("docs/gone/g.txt")), !removed);
    EXPECT_EQ(fs::exists(restored.join("docs/gone")), !removed || c.putSince);
    EXPECT_EQ(fs::exists(restored.join("docs/gone/inner/mine.txt")), c.putSince);
    EXPECT_TRUE(fs::exists(restored.join(c.tree ? "docs/new.txt" : "new.txt")));
    EXPECT_TRUE(fs::exists(restored.join("docs/a.txt")));
  }
}

// The deletions go before the entries come: a folder that became a file since, and a file
// that became a folder, are restored in the place the deletions freed.
TEST_F(IncrementTest, WhatChangedKindTakesThePlaceTheDeletionsFreed) {
  file("docs/a.txt", 100, 1);
  file("docs/was-folder/in.txt", 30, 2);
  file("docs/was-file", 30, 3);
  backUp("[-a-]");
  ASSERT_TRUE(commands->increment().chooseReference('a'));
  fs::copy(source.join("docs"), restored.join("docs"), fs::copy_options::recursive);
  fs::remove_all(source.join("docs/was-folder"));
  file("docs/was-folder", 10, 4);
  fs::remove(source.join("docs/was-file"));
  file("docs/was-file/in.txt", 10, 5);
  backUp("[-b-]");
  commands->increment().forget();

  commands->restoreMode().setApplyDeletions(true);
  view.optionStates.tree = true;
  ASSERT_NO_FATAL_FAILURE(restoreAllOfLater());
  EXPECT_TRUE(ui.allExpectationsMet());
  const JobSummary& box = view.summaries.back();
  EXPECT_EQ(box.files, 2u) << box.text();
  EXPECT_EQ(box.damaged, 0u) << box.text();
  EXPECT_EQ(TestDirectory::readFile(restored.join("docs/was-folder")),
            sourceBytes("docs/was-folder"));
  EXPECT_EQ(TestDirectory::readFile(restored.join("docs/was-file/in.txt")),
            sourceBytes("docs/was-file/in.txt"));
}

}  // namespace
}  // namespace pavek::test
