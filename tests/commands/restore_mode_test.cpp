#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "fake_media.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

const std::string kFirstDisk = "Veuillez insérer le premier disk .";
const std::string kEnterQuestion =
    "Le passage en mode restore annule la sélection courante,voulez vous vontinuer ?";
const std::string kOnlySelected = "Voulez restaurer uniquement les fichiers sélectionnés ?";
const std::string kLeaving = "Vous abandonner donc le mode restore ...";

// Sets written by the Backup command, read back in restore mode into drive d.
class RestoreModeTest : public CommandFixture {
 protected:
  // Backs up files of drive c (list order), with the tree unless said otherwise.
  void writeSet(const Texts& files, bool tree = true, std::optional<std::string> code = {}) {
    list().ClearSelection();
    for (const std::string& f : files) {
      const auto slash = f.rfind('/');
      add(dos("c:\\", slash == std::string::npos ? "" : f.substr(0, slash + 1)),
          {f.substr(slash == std::string::npos ? 0 : slash + 1)});
    }
    view.rowsSelected.clear();
    view.optionStates = OptionStates{};
    view.optionStates.tree = tree;
    view.optionStates.protect = code.has_value();
    ui.expectDisk(kFirstDisk);
    if (code)
      ui.expectInput("Entrez votre code:", *code).expectInput("Confirmez votre code:", *code);
    commands->backup().Backup();
    list().ClearSelection();
    ASSERT_TRUE(ui.allExpectationsMet());
  }
  // Browses drive d, the destination of restores.
  void browseDestination() {
    view.driveSelected = "[-d-]";
    commands->browsing().DriveChanged();
    ASSERT_EQ(commands->browsing().CurrentPath(), "d:\\");
  }
  void enter() { commands->restoreMode().Restore(); }
  bool inRestoreMode() const { return commands->restoreMode().inRestoreMode(); }
  // Selects the rows whose texts are given.
  void selectTexts(const Texts& texts) {
    view.rowsSelected.clear();
    for (std::size_t row = 0; row < list().size(); ++row) {
      for (const std::string& t : texts) {
        if (list().item(row).text == t) view.rowsSelected.push_back(row);
      }
    }
  }
  // The files under drive d, relative, with their bytes.
  std::map<std::string, Bytes> restoredFiles() const {
    std::map<std::string, Bytes> out;
    for (const auto& e : fs::recursive_directory_iterator(restored.path())) {
      if (e.is_regular_file()) {
        out[fs::relative(e.path(), restored.path()).string()] =
            TestDirectory::readFile(e.path().string());
      }
    }
    return out;
  }
  void clearRestored() {
    for (const auto& e : fs::directory_iterator(restored.path())) fs::remove_all(e.path());
  }
};

TEST_F(RestoreModeTest, EnteringAsksOnlyWhenTheListHasItemsAndShowsTheCatalogue) {
  file("x/b.txt", 100, 1);
  file("y/a.txt", 200, 2);
  writeSet({"x/b.txt", "y/a.txt"}, false);
  // Declined: nothing changes.
  add("c:\\x\\", {"b.txt"});
  ui.expectMessage(kEnterQuestion, Answer::No);
  enter();
  EXPECT_FALSE(inRestoreMode());
  EXPECT_EQ(list().texts(), (Texts{"c:\\x\\b.txt"}));
  // Accepted: the list shows the catalogue sorted, each line pointing at its entry.
  view.optionStates.tree = true;
  view.targetDrive = "[-a-]";
  ui.expectMessage(kEnterQuestion, Answer::Yes);
  enter();
  EXPECT_TRUE(ui.allExpectationsMet());
  ASSERT_TRUE(inRestoreMode());
  EXPECT_EQ(view.mode, DialogMode::Restore);
  EXPECT_EQ(list().texts(), (Texts{"a.txt", "b.txt"}));
  EXPECT_EQ(list().item(0).data, std::optional<std::size_t>(1));
  EXPECT_EQ(list().item(1).data, std::optional<std::size_t>(0));
  EXPECT_EQ(commands->restoreMode().RestoreDrive(), "[-a-");
  EXPECT_TRUE(commands->restoreMode().TreeRestore());
  EXPECT_EQ(view.totals.back(), "0.");
  EXPECT_EQ(commands->restoreMode().catalogue().size(), 2u);
  EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false, true, false}));
  // Later changes of the check box or the combo do not count.
  view.optionStates.tree = false;
  EXPECT_TRUE(commands->restoreMode().TreeRestore());
}

TEST_F(RestoreModeTest, AnEmptyListEntersWithoutAQuestionAndAWrongCodeGoesBack) {
  file("a.txt", 100);
  writeSet({"a.txt"}, true, "good");
  ui.expectInput("Entrez votre code:", std::string("bad"));
  ui.expectMessage("Code invalide ... ");
  enter();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_FALSE(inRestoreMode());
  EXPECT_EQ(view.mode, DialogMode::Selection);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);

  ui.expectInput("Entrez votre code:", std::string("good"));
  enter();
  EXPECT_TRUE(inRestoreMode());
  EXPECT_EQ(list().texts(), (Texts{"a.txt"}));
}

// A disk with no readable set on it (another program's file, or nothing): the file choice is
// offered, and its Cancel brings the dialog back to selection mode with an empty list.
TEST_F(RestoreModeTest, NoReadableSetCanBeGivenUp) {
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged);
    useDisks(16 * 1024);
    if (damaged) {
      shelf->writeFile(1, "pak.001", Bytes(100, 0x55));
      ui.expectMessage("Le fichier a:\\pak.001 n'est pas un backup lisible.");
    }
    ui.expectOpenFile(std::nullopt);
    enter();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_FALSE(inRestoreMode());
    EXPECT_EQ(view.mode, DialogMode::Selection);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);
  }
}

// The last-disk request offers Annuler: the set is not opened, nothing else is asked and the
// dialog stays in selection mode.
TEST_F(RestoreModeTest, TheLastDiskRequestCanBeCancelled) {
  file("a.txt", 100);
  writeSet({"a.txt"});
  ui.expectDisk("Veuillez insérer le dernier disk du backup.", Answer::Cancel);
  const std::size_t before = ui.prompts().size();
  enter();
  EXPECT_TRUE(ui.allExpectationsMet());
  ASSERT_EQ(ui.prompts().size(), before + 1);
  EXPECT_EQ(ui.prompts().back().buttons, Buttons::OkCancel);
  EXPECT_EQ(ui.prompts().back().caption, "Requete");
  EXPECT_FALSE(inRestoreMode());
  EXPECT_EQ(view.mode, DialogMode::Selection);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);
}

TEST_F(RestoreModeTest, WithoutADestinationNothingIsRestored) {
  file("a.txt", 100);
  writeSet({"a.txt"});
  enter();
  ui.expectMessage("Choisissez d'abord le répertoire où restaurer.");
  commands->restoreMode().Restore();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(inRestoreMode());
  EXPECT_TRUE(restoredFiles().empty());
}

// Selected entries whose sorted order is not the catalogue's: exactly those are restored, the
// mode stays, and the same can be done again.
TEST_F(RestoreModeTest, SelectedEntriesAreRestoredAndTheModeStays) {
  file("z/one.txt", 300, 1);
  file("y/two.txt", 400, 2);
  file("x/three.txt", 500, 3);
  writeSet({"z/one.txt", "y/two.txt", "x/three.txt"}, false);
  browseDestination();
  enter();
  ASSERT_EQ(list().texts(), (Texts{"one.txt", "three.txt", "two.txt"}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    clearRestored();
    selectTexts({"two.txt", "one.txt"});
    ui.expectMessage(kOnlySelected, Answer::Yes);
    commands->restoreMode().Restore();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_TRUE(inRestoreMode());
    const auto files = restoredFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("one.txt"), sourceBytes("z/one.txt"));
    EXPECT_EQ(files.at("two.txt"), sourceBytes("y/two.txt"));
  }
  const Prompt& question = ui.prompts().back();
  EXPECT_EQ(question.caption, "Question ...");
  EXPECT_EQ(question.buttons, Buttons::YesNo);
  EXPECT_EQ(question.icon, Icon::None);
}

// No, Yes without a selection and Yes with every entry selected all restore the whole set and
// leave restore mode.
TEST_F(RestoreModeTest, TheWholeWayRestoresEveryEntryAndLeavesRestoreMode) {
  struct Case {
    const char* name;
    Answer answer;
    Texts selected;
  };
  const Case cases[] = {
      {"No", Answer::No, {"a.txt"}},
      {"Yes, none selected", Answer::Yes, {}},
      {"Yes, all selected", Answer::Yes, {"a.txt", "sub\\b.txt"}},
  };
  file("a.txt", 100, 1);
  file("sub/b.txt", 200, 2);
  writeSet({"a.txt", "sub/b.txt"});
  browseDestination();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearRestored();
    enter();
    ASSERT_TRUE(inRestoreMode());
    selectTexts(c.selected);
    ui.expectMessage(kOnlySelected, c.answer);
    commands->restoreMode().Restore();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_FALSE(inRestoreMode());
    EXPECT_EQ(view.mode, DialogMode::Selection);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);
    const auto files = restoredFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("a.txt"), sourceBytes("a.txt"));
    EXPECT_EQ(files.at("sub/b.txt"), sourceBytes("sub/b.txt"));
  }
}

// A set on a removable disk the program mounted: the end of the backup and the end of the
// restore each unmount it and say once, in their end-of-job box, that it can come out.
TEST_F(RestoreModeTest, TheEndOfARestoreSaysTheDiskCanComeOut) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::Nobody);
  DriveTable::setCurrent(DriveTable({Drive{'a', media.drive(true), 16384, 512},
                                     Drive{'c', source.path()}, Drive{'d', restored.path()}}));
  file("a.txt", 100, 1);
  add("c:\\", {"a.txt"});
  ui.expectDisk(kFirstDisk);
  commands->backup().Backup();
  list().ClearSelection();
  ASSERT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(media.mountPoint().empty());
  ASSERT_EQ(view.summaries.size(), 1u);
  EXPECT_EQ(timesDiskOutIsSaid(), 1u);
  browseDestination();
  enter();
  ASSERT_TRUE(inRestoreMode());
  EXPECT_FALSE(media.mountPoint().empty());  // mounted again to read the set
  ui.expectMessage(kOnlySelected, Answer::No);
  commands->restoreMode().Restore();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(commands->restoreMode().mediumOut());
  EXPECT_TRUE(media.mountPoint().empty());
  ASSERT_EQ(view.summaries.size(), 2u);
  EXPECT_TRUE(view.summaries[1].diskReleased);
  EXPECT_EQ(timesDiskOutIsSaid(), 2u);  // once for each job
  EXPECT_EQ(restoredFiles().at("a.txt"), sourceBytes("a.txt"));
}

// A partial restore keeps the set open; leaving restore mode then hands the disk back, and
// with no end-of-job box after it a box of its own says so once.
TEST_F(RestoreModeTest, LeavingRestoreModeSaysOnceTheDiskCanComeOut) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::Nobody);
  DriveTable::setCurrent(DriveTable({Drive{'a', media.drive(true), 16384, 512},
                                     Drive{'c', source.path()}, Drive{'d', restored.path()}}));
  file("a.txt", 100, 1);
  file("b.txt", 100, 2);
  add("c:\\", {"a.txt", "b.txt"});
  ui.expectDisk(kFirstDisk);
  commands->backup().Backup();
  list().ClearSelection();
  ASSERT_TRUE(ui.allExpectationsMet());
  browseDestination();
  enter();
  ASSERT_TRUE(inRestoreMode());
  selectTexts({"a.txt"});
  ui.expectMessage(kOnlySelected, Answer::Yes);
  commands->restoreMode().Restore();
  ASSERT_TRUE(inRestoreMode());
  EXPECT_FALSE(media.mountPoint().empty());
  ASSERT_EQ(view.summaries.size(), 2u);
  EXPECT_FALSE(view.summaries[1].diskReleased);
  ui.expectMessage(kLeaving).expectMessage("Vous pouvez retirer le disk.");
  commands->restoreMode().ClearAll();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_FALSE(inRestoreMode());
  EXPECT_TRUE(media.mountPoint().empty());
  EXPECT_EQ(timesDiskOutIsSaid(), 2u);  // the backup's box, then the box of its own
}

TEST_F(RestoreModeTest, TheTreeIsKeptOnlyWhenRSArbreWasCheckedOnEntering) {
  file("deep/er/f.txt", 100);
  writeSet({"deep/er/f.txt"});
  browseDestination();
  for (const bool tree : {true, false}) {
    SCOPED_TRACE(tree);
    clearRestored();
    view.optionStates.tree = tree;
    enter();
    view.optionStates.tree = !tree;  // too late to count
    view.rowsSelected.clear();
    ui.expectMessage(kOnlySelected, Answer::No);
    commands->restoreMode().Restore();
    const auto files = restoredFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, tree ? "deep/er/f.txt" : "f.txt");
  }
}

// Leaving restore mode: "Efface tout" says so, Backup does it silently, and a whole restore
// ends it; each time the set is let go.
TEST_F(RestoreModeTest, LeavingRestoreModeTheThreeWays) {
  file("a.txt", 100);
  writeSet({"a.txt"});
  browseDestination();

  enter();
  ui.expectMessage(kLeaving);
  commands->restoreMode().ClearAll();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_FALSE(inRestoreMode());
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);

  enter();
  const std::size_t shown = ui.prompts().size();
  commands->backup().Backup();
  EXPECT_EQ(ui.prompts().size(), shown);  // nothing asked, nothing written
  EXPECT_FALSE(inRestoreMode());
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(commands->restoreMode().Restorer(), nullptr);
  EXPECT_EQ(shelf->fileNames(shelf->current()), (Texts{"pak.001"}));

  enter();
  ui.expectMessage(kOnlySelected, Answer::No);
  commands->restoreMode().Restore();
  EXPECT_FALSE(inRestoreMode());
  EXPECT_EQ(restoredFiles().size(), 1u);

  // In selection mode "Efface tout" only clears.
  add("c:\\", {"a.txt"});
  commands->restoreMode().ClearAll();
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(ui.allExpectationsMet());
}

// Entries spread over five disks, chosen in an order that is not theirs: each disk is asked
// for once, in turn.
TEST_F(RestoreModeTest, SelectedEntriesAskForEachDiskOnceInTurn) {
  useDisks(4096);
  Texts files;
  for (int i = 1; i <= 5; ++i) {
    // The list sorts d1..d5; the names sort the other way.
    files.push_back("d" + std::to_string(i) + "/e" + std::to_string(6 - i) + ".bin");
    file(files.back(), 3500, i);  // one disk each
  }
  writeSet(files, false);
  ASSERT_GE(shelf->highest(), 5);
  browseDestination();
  enter();
  ASSERT_EQ(list().texts(), (Texts{"e1.bin", "e2.bin", "e3.bin", "e4.bin", "e5.bin"}));
  selectTexts({"e1.bin", "e2.bin", "e4.bin", "e5.bin"});
  shelf->clearInsertions();
  ui.expectMessage(kOnlySelected, Answer::Yes);
  commands->restoreMode().Restore();
  EXPECT_TRUE(ui.allExpectationsMet());
  // e5 (d1) lies on disk 1 and e1 (d5) on the last ones; e3 on disk 3 is not wanted.
  const std::vector<int>& asked = shelf->insertions();
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end())) << testing::PrintToString(asked);
  EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end())
      << testing::PrintToString(asked);
  EXPECT_EQ(asked.front(), 1);
  const auto restoredNow = restoredFiles();
  ASSERT_EQ(restoredNow.size(), 4u);
  for (int i : {1, 2, 4, 5}) {
    EXPECT_EQ(restoredNow.at("e" + std::to_string(6 - i) + ".bin"), sourceBytes(files[i - 1]));
  }
}

// Two entries of one name (stored without the tree) end as the one written last, as a restore
// of every entry leaves them; lines the browser added meanwhile stand for no entry.
TEST_F(RestoreModeTest, OfTwoEntriesWithOneNameTheLastWrittenWins) {
  file("p/same.txt", 100, 1);
  file("q/same.txt", 200, 2);
  file("r/other.txt", 300, 3);
  file("s/more.txt", 300, 4);
  writeSet({"p/same.txt", "q/same.txt", "r/other.txt", "s/more.txt"}, false);
  browseDestination();
  enter();
  ASSERT_EQ(list().texts(), (Texts{"more.txt", "other.txt", "same.txt", "same.txt"}));
  list().insertSorted("c:\\r\\other.txt");  // no catalogue index
  selectTexts({"same.txt", "c:\\r\\other.txt"});
  ui.expectMessage(kOnlySelected, Answer::Yes);
  commands->restoreMode().Restore();
  const auto files = restoredFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.at("same.txt"), sourceBytes("q/same.txt"));
}

// Without the tree, the box at the end counts the entries that replaced a file of their name
// and names them; a later restore counts afresh.
TEST_F(RestoreModeTest, TheEndOfARestoreWithoutTheTreeCountsAndNamesTheReplaced) {
  file("p/same.txt", 100, 1);
  file("q/same.txt", 200, 2);
  file("r/same.txt", 250, 3);
  file("s/other.txt", 300, 4);
  writeSet({"p/same.txt", "q/same.txt", "r/same.txt", "s/other.txt"}, false);
  browseDestination();
  enter();
  const std::size_t boxes = view.summaries.size();  // the backup's own
  selectTexts({"same.txt"});
  ui.expectMessage(kOnlySelected, Answer::Yes);
  commands->restoreMode().Restore();
  ASSERT_EQ(view.summaries.size(), boxes + 1);
  EXPECT_EQ(view.summaries.back().files, 3u);
  EXPECT_EQ(view.summaries.back().replaced, 2u);
  EXPECT_EQ(view.summaries.back().replacedNames, "same.txt");
  EXPECT_NE(view.summaries.back().text().find("Remplacés (même nom) : 2\n  same.txt\n"),
            std::string::npos);
  selectTexts({"other.txt"});
  ui.expectMessage(kOnlySelected, Answer::Yes);
  commands->restoreMode().Restore();
  ASSERT_EQ(view.summaries.size(), boxes + 2);
  EXPECT_EQ(view.summaries.back().replaced, 0u);
  EXPECT_EQ(restoredFiles().at("same.txt"), sourceBytes("r/same.txt"));
}

// A stop confirmed in the progress window during a whole restore: what follows is not
// restored, and the dialog still lists the files again and goes back to selection mode.
TEST_F(RestoreModeTest, AStopDuringAWholeRestoreStillLeavesRestoreMode) {
  Texts files;
  for (int i = 0; i < 5; ++i) {
    files.push_back("f" + std::to_string(i) + ".bin");
    file(files.back(), 5000, i);
  }
  writeSet(files);
  browseDestination();
  enter();
  view.files = {"stale"};
  int pumps = 0;
  ui.onPump([&] {
    if (view.busyChanges.size() % 2 == 1 && ++pumps == 12) ui.requestStop();
  });
  ui.expectMessage(kOnlySelected, Answer::No);
  commands->restoreMode().Restore();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_FALSE(inRestoreMode());
  EXPECT_TRUE(list().empty());
  const std::size_t back = restoredFiles().size();
  EXPECT_GT(back, 0u);
  EXPECT_LT(back, files.size());
  EXPECT_EQ(view.files.size(), back);  // FileBrow listed again, with what came back
}

}  // namespace
}  // namespace pavek::test
