#include "commands/main_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/busy_scope.h"
#include "fake_main_view.h"
#include "fake_media.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

using Texts = std::vector<std::string>;

// The dialog's commands over a fake view: drives a: and c: in a scratch directory.
class MainCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    useDrives("c=" + dir_.makeDirectory("c") + ";a=" + dir_.makeDirectory("a"));
  }
  void TearDown() override { DriveTable::setCurrent(saved_); }

  void useDrives(const std::string& text) {
    std::optional<DriveTable> table = DriveTable::parse(text);
    ASSERT_TRUE(table.has_value());
    DriveTable::setCurrent(*table);
  }

  test::TestDirectory dir_;
  DriveTable saved_;
  test::ScriptedUi ui_;
  test::FakeMainView view_;
  MainCommands commands_{view_, ui_};
};

TEST_F(MainCommandsTest, StartsInSelectionModeWithAnEmptyListAndThePakName) {
  EXPECT_FALSE(commands_.restoreMode().inRestoreMode());
  EXPECT_TRUE(commands_.selection().empty());
  EXPECT_EQ(commands_.selection().SelectionTotal(), 0u);
  EXPECT_EQ(commands_.archiveName().text(), "pak");
  EXPECT_EQ(commands_.browsing().CurrentPath(), "");
  EXPECT_EQ(commands_.restoreMode().Restorer(), nullptr);
  EXPECT_TRUE(view_.totals.empty());  // the size box stays empty until a total is shown
}

TEST_F(MainCommandsTest, SetupShowsTheDrivesAndChoosesDriveAAsTarget) {
  commands_.browsing().Setup();
  EXPECT_EQ(view_.drives, (Texts{"[-a-]", "[-c-]"}));
  EXPECT_EQ(view_.targetDrive, "[-a-]");
  EXPECT_FALSE(view_.driveSelected.has_value());

  useDrives("d=" + dir_.makeDirectory("d") + ";c=" + dir_.path() + "/c");
  commands_.browsing().Setup();
  EXPECT_EQ(view_.drives, (Texts{"[-c-]", "[-d-]"}));
  EXPECT_EQ(view_.targetDrive, "");  // no drive A: no choice
}

TEST_F(MainCommandsTest, QuitEndsTheProgramOnlyOnYes) {
  struct Case {
    Answer answer;
    int ends;
  };
  for (const Case& c : {Case{Answer::No, 0}, Case{Answer::Yes, 1}}) {
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    ui.expectMessage("Voulez-vous vraiment quitter l'application ?", c.answer);
    commands.quit().Quit();
    EXPECT_EQ(view.programEnds, c.ends);
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].caption, "Attention");
    EXPECT_EQ(ui.prompts()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ui.prompts()[0].icon, Icon::Stop);
    EXPECT_TRUE(ui.allExpectationsMet());
  }
}

// Quit hands back a disk the program mounted (to browse it, say): it is unmounted before the
// program ends, and a box says it can come out. One the desktop mounted is left mounted.
TEST_F(MainCommandsTest, QuitUnmountsTheDiskTheProgramMounted) {
  for (const bool byProgram : {true, false}) {
    test::FakeMedia media;
    media.insert(
        1, byProgram ? test::FakeMedia::Mounting::Nobody : test::FakeMedia::Mounting::ByDesktop);
    DriveTable::setCurrent(DriveTable({Drive{'c', dir_.path()}, Drive{'a', media.drive(true)}}));
    DriveTable::resolve('a', {DiskWanted::kAsItIs, false, {}, true});
    ASSERT_FALSE(media.mountPoint().empty());
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    ui.expectMessage("Voulez-vous vraiment quitter l'application ?", Answer::Yes);
    if (byProgram) ui.expectMessage("Vous pouvez retirer le disk.");
    commands.quit().Quit();
    EXPECT_EQ(view.programEnds, 1);
    EXPECT_EQ(media.mountPoint().empty(), byProgram);
    EXPECT_EQ(ui.prompts().size(), byProgram ? 2u : 1u);
    EXPECT_TRUE(ui.allExpectationsMet());
  }
}

// The list's totals reach the size box through the view, and the rows the person selected in
// the list box reach the list's flags.
TEST_F(MainCommandsTest, TheListsTotalAndTheViewsSelectionMeetInTheController) {
  dir_.writeFile("c/a.txt", std::string(1000, 'a'));
  dir_.writeFile("c/b.txt", "bb");
  SelectionList& list = commands_.selection();
  list.AddEntry("c:\\", "a.txt");
  list.AddEntry("c:\\", "b.txt");
  list.insertSorted("c:\\zz");
  EXPECT_EQ(view_.totals, (Texts{"1,000.", "1,002."}));

  view_.rowsSelected = {0, 2, 7};  // a row the list does not have is passed over
  commands_.selectionCommands().takeViewSelection();
  EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{0, 2}));
  view_.rowsSelected = {1};
  commands_.selectionCommands().takeViewSelection();
  EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{1}));
}

TEST_F(MainCommandsTest, TheListsLongOperationsShowTheWaitCursorOnlyWhileTheyRun) {
  dir_.writeFile("c/docs/a.txt", "aaa");
  SelectionList& list = commands_.selection();
  list.AddEntry("c:\\", "[docs]");
  int deepest = 0;
  // A view that hears the list after the controller sees the cursor the controller set.
  struct CursorProbe : SelectionObserver {
    test::ScriptedUi* ui = nullptr;
    int* deepest = nullptr;
    void beginLongOperation(bool) override { *deepest = std::max(*deepest, ui->waitCursorDepth()); }
  } probe;
  probe.ui = &ui_;
  probe.deepest = &deepest;
  list.addObserver(&probe);
  list.ExpandAll();
  list.removeObserver(&probe);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
  EXPECT_EQ(list.texts(), (Texts{"c:\\docs\\a.txt"}));
  EXPECT_EQ(view_.totals.back(), "3.");
}

class CountingHelp : public HelpServices {
 public:
  void contents() override { calls.push_back("contents"); }
  void topic(int context) override { calls.push_back("topic " + std::to_string(context)); }
  void about() override { calls.push_back("about"); }
  Texts calls;
};

TEST_F(MainCommandsTest, HelpAndAboutGoToTheShellsHelpServicesWhenThereAreAny) {
  commands_.help().Help();  // none given: nothing happens
  commands_.help().About();
  CountingHelp help;
  commands_.help().setHelpServices(&help);
  commands_.help().Help();
  commands_.help().About();
  EXPECT_EQ(help.calls, (Texts{"contents", "about"}));
  EXPECT_TRUE(ui_.prompts().empty());
}

TEST_F(MainCommandsTest, BusyScopeFreesTheViewHoweverTheCommandEnds) {
  {
    BusyScope busy(view_);
    EXPECT_EQ(view_.busyChanges, (std::vector<bool>{true}));
  }
  EXPECT_EQ(view_.busyChanges, (std::vector<bool>{true, false}));
  view_.busyChanges.clear();
  EXPECT_THROW(
      {
        BusyScope busy(view_);
        throw std::runtime_error("stopped");
      },
      std::runtime_error);
  EXPECT_EQ(view_.busyChanges, (std::vector<bool>{true, false}));
}

TEST(ArchiveName, KeepsAtMostEightCharactersAsTyped) {
  ArchiveName name;
  EXPECT_EQ(name.text(), "pak");
  name.set("Sauve_Ete");
  EXPECT_EQ(name.text(), "Sauve_Et");
  name.set("");
  EXPECT_EQ(name.text(), "");
}

}  // namespace
}  // namespace pavek

namespace pavek {
namespace {

// The status bar's disk count follows the list, the options and the target drive.
TEST(DiskEstimateCommand, FollowsTheListTheOptionsAndTheTargetDrive) {
  const DriveTable saved = DriveTable::current();
  test::TestDirectory dir;
  dir.writeFile("c/big.bin", std::vector<std::uint8_t>(2'000'000, 7));
  dir.writeFile("c/small.txt", "petit");
  auto table = DriveTable::parse("c=" + dir.path() + "/c;a=" + dir.makeDirectory("a") + "@1.44M");
  ASSERT_TRUE(table);
  DriveTable::setCurrent(*table);
  test::ScriptedUi ui;
  test::FakeMainView view;
  view.targetDrive = "[-a-]";
  MainCommands commands{view, ui};

  commands.selection().AddEntry("c:\\", "small.txt");
  EXPECT_EQ(view.diskEstimate, "Backup : au plus 1 disk de 1,44 Mo");
  commands.selection().AddEntry("c:\\", "big.bin");
  EXPECT_EQ(view.diskEstimate, "Backup : au plus 2 disks de 1,44 Mo");
  view.optionStates.compress = true;
  commands.diskEstimate().Update();
  EXPECT_EQ(view.diskEstimate, "Backup : au plus 2 disks de 1,44 Mo (moins avec la compression)");

  view.targetDrive = "[-c-]";  // a folder: its free space is one disk
  commands.diskEstimate().Update();
  EXPECT_EQ(view.diskEstimate.rfind("Backup : au plus 1 disk de ", 0), 0u) << view.diskEstimate;

  commands.selection().ClearSelection();
  EXPECT_EQ(view.diskEstimate, "");
  DriveTable::setCurrent(saved);
}

}  // namespace
}  // namespace pavek

#include <cstdlib>
#include <filesystem>

#include "engine/archive.h"
#include "engine/set_journal.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

const std::string kForget =
    "Voulez-vous oublier le backup pak ? Il ne sera plus proposé, et ses fichiers ne pourront "
    "plus être sauvés.";

// A backup into folder a: killed after its first file, as the work file and the volume stood
// then: both are copied aside at that moment and put back once the backup has ended.
class RecoveryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Work files of a state folder of its own: none of another test's, nor of the machine's.
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState_ = old;
    ::setenv("XDG_STATE_HOME", dir_.makeDirectory("state").c_str(), 1);
    saved_ = DriveTable::current();
    dir_.writeFile("c/one.txt", "un");
    dir_.writeFile("c/two.txt", "deux");
    auto table = DriveTable::parse("c=" + dir_.path() + "/c;a=" + dir_.makeDirectory("a"));
    ASSERT_TRUE(table);
    DriveTable::setCurrent(*table);
    test::ScriptedUi writer;
    std::string work;
    {
      Archive archive(writer, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2});
      ASSERT_EQ(archive.AddFile("c:\\one.txt"), AddFileResult::Done);
      work = archive.workFile();
      fs::copy_file(work, dir_.join("work"));
      fs::copy_file(dir_.join("a/pak.001"), dir_.join("pak.001"));
      ASSERT_EQ(archive.AddFile("c:\\two.txt"), AddFileResult::Done);
    }
    fs::copy_file(dir_.join("work"), work);
    fs::copy_file(dir_.join("pak.001"), dir_.join("a/pak.001"),
                  fs::copy_options::overwrite_existing);
    workFile_ = work;
  }
  void TearDown() override {
    DriveTable::setCurrent(saved_);
    if (oldState_) {
      ::setenv("XDG_STATE_HOME", oldState_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }

  test::TestDirectory dir_;
  DriveTable saved_;
  std::optional<std::string> oldState_;
  std::string workFile_;
  test::ScriptedUi ui_;
  test::FakeMainView view_;
  MainCommands commands_{view_, ui_};
};

TEST_F(RecoveryCommand, AskedAtStartAndAnsweredYesWritesTheLastVolume) {
  const std::string question =
      "Le backup pak n'a pas été terminé (1 fichier écrit en entier). Voulez-vous le terminer "
      "maintenant ?";
  ui_.expectMessage(question, Answer::No).expectMessage(kForget, Answer::No);
  commands_.recovery().OfferRecovery();
  EXPECT_TRUE(fs::exists(workFile_)) << "No keeps it for the next start";
  EXPECT_FALSE(fs::exists(dir_.join("a/pak.002")));

  ui_.expectMessage(question, Answer::Yes);
  ui_.expectMessage("1 fichier sauvé dans " + dir_.join("a/pak.002") + ".");
  commands_.recovery().OfferRecovery();
  EXPECT_FALSE(fs::exists(workFile_));
  const auto last = test::TestDirectory::readFile(dir_.join("a/pak.002"));
  ASSERT_GE(last.size(), 2u + 53);
  EXPECT_EQ(std::string(last.end() - 4, last.end()), "PEnd");
  EXPECT_EQ(last[last.size() - 10], 53 + 14);  // end-record length: no code, the CRC-32 field
  EXPECT_EQ(last[last.size() - 8], 1);         // one entry
  commands_.recovery().OfferRecovery();        // nothing left to offer
}

// Each work file gets its own question, and No offers to forget it; one of a backup that
// wrote no file whole is forgotten without a word.
TEST_F(RecoveryCommand, EachUnfinishedBackupIsAskedOnceAndNoMayForgetIt) {
  const std::size_t suffix = workFile_.rfind(".catalogue");
  ASSERT_NE(suffix, std::string::npos);
  const std::string second = workFile_.substr(0, suffix) + "-9" + workFile_.substr(suffix);
  ASSERT_NE(second, workFile_);
  fs::copy_file(workFile_, second);
  std::string empty;
  {
    SetJournal journal;
    ASSERT_TRUE(journal.begin("a:\\zero.", 0x4321, ""));
    journal.volumeCreated(1, dir_.join("a/zero.001"));
    journal.fileStarted("big.bin");
    empty = journal.path();
  }
  ASSERT_TRUE(fs::exists(empty));
  const std::string question =
      "Le backup pak n'a pas été terminé (1 fichier écrit en entier). Voulez-vous le terminer "
      "maintenant ?";
  ui_.expectMessage(question, Answer::No).expectMessage(kForget, Answer::Yes);
  ui_.expectMessage(question, Answer::No).expectMessage(kForget, Answer::No);
  commands_.recovery().OfferRecovery();
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_EQ(ui_.prompts().size(), 4u);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_NE(fs::exists(workFile_), fs::exists(second));  // one forgotten, one kept
  EXPECT_FALSE(fs::exists(dir_.join("a/pak.002")));
  fs::remove(workFile_);
  fs::remove(second);
}

// The work file of a backup still being written (another pavek, a pavek-cli) is held by it:
// it is neither offered nor, with no file whole yet, forgotten unasked.
TEST_F(RecoveryCommand, TheWorkFileOfABackupStillWritingIsNeverOffered) {
  SetJournal running;
  ASSERT_TRUE(running.begin("a:\\live.", 0x4322, ""));
  running.volumeCreated(1, dir_.join("a/live.001"));
  const std::string question =
      "Le backup pak n'a pas été terminé (1 fichier écrit en entier). Voulez-vous le terminer "
      "maintenant ?";
  ui_.expectMessage(question, Answer::No).expectMessage(kForget, Answer::No);
  commands_.recovery().OfferRecovery();
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_EQ(ui_.prompts().size(), 2u);
  EXPECT_TRUE(fs::exists(running.path()));
}

TEST_F(RecoveryCommand, ABackupWhoseDisksAreGoneMayBeForgotten) {
  fs::remove_all(dir_.join("a"));
  const std::string question =
      "Le backup pak n'a pas été terminé (1 fichier écrit en entier). Voulez-vous le terminer "
      "maintenant ?";
  const std::string gone = "Le disk du dernier volume (" + dir_.join("a") +
                           ") n'est plus là : le backup ne peut pas être terminé. Voulez-vous "
                           "l'oublier ?";
  ui_.expectMessage(question, Answer::Yes).expectMessage(gone, Answer::No);
  commands_.recovery().OfferRecovery();
  EXPECT_TRUE(fs::exists(workFile_));
  ui_.expectMessage(question, Answer::Yes).expectMessage(gone, Answer::Yes);
  commands_.recovery().OfferRecovery();
  EXPECT_FALSE(fs::exists(workFile_));
}

}  // namespace
}  // namespace pavek
