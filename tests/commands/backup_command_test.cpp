/*
 * Runs the Backup command end to end against a scripted user. A typical test writes source files
 * on drive c, puts them in the selection list, queues the answers the user will give and calls
 * backup(). It then checks the prompts, the list, the recorded outcome and the set read back from
 * the shelf's disks. The list, the ui and the view live as long as the test, so tests that loop
 * over cases clear the list and put in new disks or remove old files at the start of a round.
 * QuickClearGuardTest adds a temporary HOME, because the clear is refused for places that depend
 * on it.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "command_fixture.h"
#include "fake_media.h"

namespace pavek::test {
namespace {

const std::string kFirstDisk = "Veuillez insérer le premier disk .";
// This text is also compared with the recorded prompts to pick this question out, so its spelling
// counts to the letter.
const std::string kOnlySelected =
    "Voulez-vous sauver uniquement les fichiers sélectionnés dans la liste ?";
const std::string kInterrupted = "Backup interrompu";
const std::string kFormatQuestion = "Voulez-vous vraiment formater cette unitée (non-disquette).";

class BackupCommandTest : public CommandFixture {
 protected:
  // Works synchronously: on return the prompts, the list and lastOutcome() show the finished run,
  // so expectations have to be queued before the call.
  void backup() { commands->backup().Backup(); }
};

TEST_F(BackupCommandTest, AnEmptyListIsSaidAndNothingIsAskedOrWritten) {
  ui.expectMessage("Aucun fichier sélectionné !");
  backup();
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts()[0].caption, "Attention");
  EXPECT_EQ(ui.prompts()[0].icon, Icon::Warning);
  EXPECT_TRUE(shelf->fileNames(1).empty());
  // The command gives up before the view turns busy, so no change at all is recorded, not even a
  // true and false pair.
  EXPECT_TRUE(view.busyChanges.empty());
  EXPECT_FALSE(commands->backup().lastOutcome().has_value());
}

TEST_F(BackupCommandTest, TheFirstDiskIsAskedWithCancelAndCancelLeavesTheListAsItWas) {
  file("docs/a.txt", 100);
  add("c:\\", {"[docs]"});
  // With recurse on, an expansion would have replaced [docs] by docs\a.txt. The unchanged list
  // below therefore shows that the disk is asked for before anything is expanded.
  view.optionStates.recurse = true;
  ui.expectDisk(kFirstDisk, Answer::Cancel);
  backup();
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts()[0].buttons, Buttons::OkCancel);
  EXPECT_EQ(ui.prompts()[0].volume, 1);
  EXPECT_EQ(list().texts(), (Texts{"c:\\[docs]"}));  // nothing expanded
  EXPECT_TRUE(shelf->fileNames(1).empty());
  EXPECT_TRUE(view.busyChanges.empty());
}

// At the end of a backup the disk the program mounted is unmounted and the person told so, once,
// by the end-of-job box; a disk the desktop mounted stays mounted, and nothing is said.
TEST_F(BackupCommandTest, TheEndOfTheBackupSaysTheDiskCanComeOut) {
  file("a.txt", 100);
  for (const bool byProgram : {true, false}) {
    // A new medium for each round, so the pak.001 found at the end cannot come from the round
    // before.
    FakeMedia media;
    media.insert(1, byProgram ? FakeMedia::Mounting::Nobody : FakeMedia::Mounting::ByDesktop);
    // Replaces the fixture's drive table: for this test drive a is the fake medium and not the
    // shelf, which is why the result is looked up through media and not by readBack().
    DriveTable::setCurrent(
        DriveTable({Drive{'a', media.drive(true), 16384, 512}, Drive{'c', source.path()}}));
    list().ClearSelection();
    view.summaries.clear();
    // Taken after the summaries are cleared, since the count covers them. Round one leaves one
    // summary that says it; counted before the clear, round two would start from 1, end at 0, and
    // the unsigned difference would wrap.
    const std::size_t said = timesDiskOutIsSaid();
    add("c:\\", {"a.txt"});
    ui.expectDisk(kFirstDisk);
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    ASSERT_EQ(view.summaries.size(), 1u);
    EXPECT_EQ(view.summaries[0].diskReleased, byProgram);
    EXPECT_EQ(timesDiskOutIsSaid() - said, byProgram ? 1u : 0u);  // by the end-of-job box alone
    EXPECT_EQ(commands->backup().lastOutcome()->mediumOut, byProgram);
    // The mount point is empty once the disk is unmounted, so the file is looked for in the disk's
    // own folder, which can be reached either way.
    EXPECT_EQ(media.mountPoint().empty(), byProgram);
    EXPECT_TRUE(std::filesystem::exists(media.diskFolder(1) + "/pak.001"));
  }
}

// Whole list or selected items: the question only when some but not all are selected.
TEST_F(BackupCommandTest, TheWayIsAskedOnlyWhenSomeButNotAllItemsAreSelected) {
  struct Case {
    // Row numbers in the sorted list: 0 is a.txt, 1 is b.txt, 2 is c.txt, so {0, 2} leaves b.txt
    // out. No row at all means the whole list, as does every row.
    std::vector<std::size_t> rows;
    std::optional<Answer> question;  // none: not asked
    Texts written;
  };
  const Case cases[] = {
      {{}, std::nullopt, {"a.txt", "b.txt", "c.txt"}},
      {{0, 1, 2}, std::nullopt, {"a.txt", "b.txt", "c.txt"}},
      {{0, 2}, Answer::Yes, {"a.txt", "c.txt"}},
      {{0, 2}, Answer::No, {"a.txt", "b.txt", "c.txt"}},
  };
  // Different lengths and seeds give each file its own bytes, so contents stored under the wrong
  // name would be noticed when they are compared.
  file("a.txt", 10, 1);
  file("b.txt", 20, 2);
  file("c.txt", 30, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows.size() << " selected");
    // Makes a new, empty shelf, so that readBack() sees the set of this round alone.
    useDisks(16 * 1024);
    list().ClearSelection();
    add("c:\\", {"a.txt", "b.txt", "c.txt"});
    view.rowsSelected = c.rows;
    if (c.question) ui.expectMessage(kOnlySelected, *c.question);
    ui.expectDisk(kFirstDisk);
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    const ReadBack set = readBack();
    EXPECT_EQ(names(set), c.written);
    for (const std::string& name : c.written) EXPECT_EQ(set.files.at(name), sourceBytes(name));
  }
  // The prompts of all rounds are still recorded here. The question was asked in the two rounds
  // with rows {0, 2}, and its caption, buttons and icon are checked for both.
  for (const Prompt& p : ui.prompts()) {
    if (p.text == kOnlySelected) {
      EXPECT_EQ(p.caption, "Confirmation");
      EXPECT_EQ(p.buttons, Buttons::YesNo);
      EXPECT_EQ(p.icon, Icon::Question);
    }
  }
}

// Which expansion runs before writing, and what the list keeps afterwards.
TEST_F(BackupCommandTest, TheExpansionFollowsTheWayAndRecursDir) {
  struct Case {
    const char* name;
    bool selectedWay;
    bool recurse;
    Texts listAfter;
    Texts written;
    bool interrupted;
  };
  const Case cases[] = {
      {"whole, recursive",
       false,
       true,
       {"c:\\docs\\a.txt", "c:\\docs\\sub\\b.txt", "c:\\top.txt"},
       {"docs\\a.txt", "docs\\sub\\b.txt", "top.txt"},
       false},
      // Subdirectories become empty-directory items, which carry nothing.
      {"whole, one level",
       false,
       false,
       {"c:\\docs\\a.txt", "c:\\docs\\sub\\", "c:\\top.txt"},
       {"docs\\a.txt", "top.txt"},
       false},
      // What the selected directory brings is not selected, so not written.
      {"selected, recursive",
       true,
       true,
       {"c:\\docs\\[sub]", "c:\\docs\\a.txt", "c:\\top.txt"},
       {},
       false},
      // A selected directory item names no file: the backup stops there.
      {"selected, not recursive", true, false, {"c:\\[docs]", "c:\\top.txt"}, {}, true},
  };
  file("docs/a.txt", 100, 1);
  file("docs/sub/b.txt", 200, 2);
  file("top.txt", 300, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useDisks(16 * 1024);
    list().ClearSelection();
    add("c:\\", {"[docs]", "top.txt"});
    // The selected way below picks row 0, so this makes sure that row 0 is [docs] and that top.txt
    // is the unselected rest. Without an unselected item the question would not be asked.
    ASSERT_EQ(list().texts(), (Texts{"c:\\[docs]", "c:\\top.txt"}));
    view.rowsSelected = c.selectedWay ? std::vector<std::size_t>{0} : std::vector<std::size_t>{};
    view.optionStates.recurse = c.recurse;
    // Set for every row, as the expected names keep their directories, such as docs\sub\b.txt.
    view.optionStates.tree = true;
    if (c.selectedWay) ui.expectMessage(kOnlySelected, Answer::Yes);
    ui.expectDisk(kFirstDisk);
    if (c.interrupted) ui.expectMessage(kInterrupted);
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_EQ(list().texts(), c.listAfter);
    const ReadBack set = readBack();
    EXPECT_TRUE(set.opened);  // finished also after a stop
    EXPECT_EQ(names(set), c.written);
  }
}

// "Formater rap." empties the target first; on a drive after b it asks before.
TEST_F(BackupCommandTest, QuickClearAsksOnlyForDrivesAfterB) {
  // Drive e is this one folder in every round, while drive a gets a new shelf each time. What a
  // round leaves on e is still there in the next.
  TestDirectory hard;
  struct Case {
    const char* combo;
    bool checked;
    std::optional<Answer> question;
    bool cleared;
  };
  const Case cases[] = {
      {"[-a-]", true, std::nullopt, true},   {"[-a-]", false, std::nullopt, false},
      {"[-e-]", true, Answer::Yes, true},    {"[-e-]", true, Answer::No, false},
      {"[-e-]", false, std::nullopt, false},
  };
  file("a.txt", 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.combo << " checked " << c.checked);
    useDisks(16 * 1024, {Drive{'e', hard.path()}});
    // Character 2 of the combo text is the drive letter: in "[-e-]" it comes after '[' and '-'.
    const std::string root = c.combo[2] == 'a' ? shelf->driveRoot() : hard.path();
    TestDirectory::removeTree(root + "/old");
    // Without this the check for pak.001 at the end of the round could pass on a file from an
    // earlier round on drive e.
    TestDirectory::removeTree(root + "/pak.001");
    const std::string old = root + "/old/keep.txt";
    std::filesystem::create_directories(root + "/old");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the backup starts.
    std::ofstream(old) << "x";
    list().ClearSelection();
    add("c:\\", {"a.txt"});
    view.targetDrive = c.combo;
    view.optionStates.quickClear = c.checked;
    ui.expectDisk(kFirstDisk);
    if (c.question) ui.expectMessage(kFormatQuestion, *c.question);
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_EQ(std::filesystem::exists(old), !c.cleared);
    // Holds for every row: answering No gives up the clear, not the backup, and the set is then
    // written beside the old files.
    EXPECT_TRUE(std::filesystem::exists(root + "/pak.001"));
  }
}

// A socket, which no set can hold, at path.
void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A fatal assertion returns from this helper only, and GoogleTest allows it only in functions
  // returning void. The calling test is marked failed but goes on.
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because the copy below takes size() + 1 bytes: the terminating zero needs room
  // in sun_path too.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Binding creates the entry in the file system, and it stays there after the descriptor is
  // closed. That leftover entry is what the tests need.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST_F(BackupCommandTest, AnItemThatCannotBeReadAsksWhetherToGoOnAndTheSetIsFinishedEitherWay) {
  // What the set cannot hold is refused like an unreadable file: a socket, named alone or
  // brought by the expansion of its directory.
  makeSocket(source.join("sock"));
  std::filesystem::create_directory(source.join("d"));
  makeSocket(source.join("d/sock-too"));
  file("a.txt", 10, 2);
  file("z.txt", 10, 3);
  struct Case {
    std::string item;
    std::string shown;
  };
  for (const Case& c : {Case{"c:\\sock", "sock"}, Case{"c:\\[d]", "sock-too"}}) {
    for (const Answer answer : {Answer::Yes, Answer::No}) {
      SCOPED_TRACE(c.shown + (answer == Answer::Yes ? ", Yes" : ", No"));
      useDisks(16 * 1024);
      list().ClearSelection();
      add("c:\\", {"a.txt", "z.txt"});
      // Puts the item text into the list directly, without going through AddEntry as the browser's
      // clicks do.
      list().insertSorted(c.item);
      view.optionStates.tree = true;
      ui.expectDisk(kFirstDisk);
      // The box gives the last part of the name alone: sock-too, not c:\d\sock-too.
      ui.expectMessage("Impossible d'accèder au fichier:\n" + c.shown +
                           "\n\nVoulez-vous passer au fichier suivant ?",
                       answer);
      backup();
      EXPECT_TRUE(ui.allExpectationsMet());
      const ReadBack set = readBack();
      EXPECT_TRUE(set.opened);
      // c:\sock, and c:\d\sock-too once [d] is expanded, sort between the two files. When the
      // question comes a.txt is already written, so No keeps it and loses z.txt, while Yes goes on
      // to z.txt.
      EXPECT_EQ(names(set), answer == Answer::Yes ? (Texts{"a.txt", "z.txt"}) : (Texts{"a.txt"}));
      const auto& outcome = commands->backup().lastOutcome();
      ASSERT_TRUE(outcome.has_value());
      // Declined tells a refusal by the user from a completed run; the set is finished in both
      // cases and can be opened.
      EXPECT_EQ(outcome->end, answer == Answer::Yes ? BackupEnd::Completed : BackupEnd::Declined);
      EXPECT_TRUE(outcome->finished);
    }
  }
}

TEST_F(BackupCommandTest, YesToAllPassesOverEveryFurtherFileAndListsThemAtTheEnd) {
  // The length adds up as 40 + 1 + 40 + 1 + 8 = 90, the last part being kept.txt.
  const std::string deep(40, 'd');
  const std::string longName = deep + "/" + deep + "/kept.txt";  // 90 bytes
  makeSocket(source.join("sock"));
  makeSocket(source.join("sock-too"));
  file(longName, 10, 4);
  // A file of 4 GiB that is all hole is stored as its length.
  file("huge.bin", 10);
  // The shift is done in 64 bits, as 4 << 30 is 4294967296, one more than 32 unsigned bits can
  // hold.
  std::filesystem::resize_file(source.join("huge.bin"), std::uint64_t{4} << 30);
  file("a.txt", 10, 2);
  file("z.txt", 10, 3);
  useDisks(16 * 1024);
  add("c:\\", {"a.txt", "huge.bin", "z.txt"});
  list().insertSorted("c:\\sock");
  list().insertSorted("c:\\sock-too");
  list().insertSorted(dos("c:\\", longName));
  view.optionStates.tree = true;
  ui.expectDisk(kFirstDisk);
  // The first one asks; the second is passed over without a question.
  ui.expectMessage(
      "Impossible d'accèder au fichier:\nsock\n\nVoulez-vous passer au fichier suivant ?",
      Answer::All);
  // The closing list counts the file that was asked about as well as the one passed over in
  // silence, hence 2. It gives full DOS paths where the question gave the bare name.
  ui.expectMessage("2 fichiers n'ont pas été sauvegardés :\nc:\\sock\nc:\\sock-too");
  backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  const ReadBack set = readBack();
  EXPECT_TRUE(set.opened);
  // The 90-byte name is stored and read back whole.
  EXPECT_EQ(names(set), (Texts{"a.txt", dos("", longName), "huge.bin", "z.txt"}));
  EXPECT_EQ(set.files.at(dos("", longName)), sourceBytes(longName));
  const auto& outcome = commands->backup().lastOutcome();
  ASSERT_TRUE(outcome.has_value());
  // Files left out with the user's consent do not change the end: the run still counts as
  // Completed, and notAccessible holds what is missing.
  EXPECT_EQ(outcome->end, BackupEnd::Completed);
  EXPECT_EQ(outcome->notAccessible.size(), 2u);
}

TEST_F(BackupCommandTest, AFileThatVanishedStopsTheBackupWhichKeepsWhatCameBefore) {
  file("a.txt", 10);
  add("c:\\", {"a.txt"});
  // No such file was ever written, so the item is inserted as text. It sorts between a.txt and
  // c.txt, which makes the stop fall after the first file and before the last.
  list().insertSorted("c:\\b-gone.txt");
  file("c.txt", 10);
  add("c:\\", {"c.txt"});
  ui.expectDisk(kFirstDisk);
  // Unlike a file that cannot be read, a missing one brings no question about going on. The run
  // ends as Stopped, and a.txt can still be read back.
  ui.expectMessage(kInterrupted);
  backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(names(readBack()), (Texts{"a.txt"}));
  EXPECT_EQ(commands->backup().lastOutcome()->end, BackupEnd::Stopped);
}

// The check boxes count as they are when Backup is pressed; DriveCombo names the target, not
// the drive being browsed.
TEST_F(BackupCommandTest, OptionsAndTargetAreReadWhenTheCommandRuns) {
  file("a.txt", 3000, 1);
  file("b.txt", 3000, 2);
  add("c:\\", {"a.txt", "b.txt"});
  // The boxes are changed after the entries are in the list and long after the commands were
  // built, so values taken at either of those moments would fail here.
  view.optionStates.protect = true;
  view.optionStates.compress = true;
  ui.expectDisk(kFirstDisk);
  ui.expectInput("Entrez votre code:", std::string("secret"))
      .expectInput("Confirmez votre code:", std::string("secret"));
  backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  // The reader has a user interface of its own, so the code has to be scripted again for it. The
  // set is thus opened with what was typed, not with anything the backup kept.
  const ReadBack set = readBack("secret");
  ASSERT_EQ(names(set), (Texts{"a.txt", "b.txt"}));
  for (const CatalogueEntry& e : set.entries) {
    EXPECT_EQ(e.locator.method, 1) << e.name;
    EXPECT_EQ(set.files.at(e.name), sourceBytes(e.name));
  }
}

TEST_F(BackupCommandTest, TheArchiveNameNamesTheVolumes) {
  file("a.txt", 10);
  add("c:\\", {"a.txt"});
  ui.expectDisk(kFirstDisk);
  backup();
  // The whole file list of disk 1 is compared, so a stray second file on the disk would fail as
  // well.
  EXPECT_EQ(shelf->fileNames(1), (Texts{"pak.001"}));
}

TEST_F(BackupCommandTest, TheViewIsBusyExactlyWhileTheEngineRuns) {
  // Six files of 5000 bytes make 30000, more than one disk of 16384 bytes holds, so the run has to
  // go on to another disk while the view is busy.
  for (int i = 0; i < 6; ++i) file("f" + std::to_string(i) + ".txt", 5000, i);
  for (int i = 0; i < 6; ++i) add("c:\\", {"f" + std::to_string(i) + ".txt"});
  int pumpsWhileBusy = 0;
  int pumpsIdle = 0;
  // The view is busy while the number of changes is odd: {} is idle, {true} is busy, {true, false}
  // is idle again. A pump before the first change or after the last one counts as idle.
  ui.onPump([&] { (view.busyChanges.size() % 2 == 1 ? pumpsWhileBusy : pumpsIdle)++; });
  ui.expectDisk(kFirstDisk);
  backup();
  EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_GT(pumpsWhileBusy, 0);
  EXPECT_EQ(pumpsIdle, 0);
  EXPECT_GT(shelf->highest(), 1);  // spread over several disks
  EXPECT_EQ(names(readBack()).size(), 6u);
}

}  // namespace
}  // namespace pavek::test

namespace pavek::test {
namespace {

// Quick clear never empties the home directory or a place that is, holds or lies inside an
// item of the selection, even after Yes: the user is told and the set is written beside.
class QuickClearGuardTest : public BackupCommandTest {
 protected:
  void SetUp() override {
    // The value is copied into a string at once, because setenv may invalidate the pointer that
    // getenv returned. A HOME that was not set leaves savedHome_ empty.
    const char* home = std::getenv("HOME");
    if (home != nullptr) savedHome_ = home;
    ::setenv("HOME", fakeHome_.path().c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would inherit the temporary
    // HOME. A variable that was not set is removed again rather than set to an empty text.
    if (savedHome_) {
      ::setenv("HOME", savedHome_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  // As a member it outlives TearDown, so HOME is put back before the folder it names is deleted.
  TestDirectory fakeHome_;
  std::optional<std::string> savedHome_;
};

TEST_F(QuickClearGuardTest, RefusesHomeAndEveryPlaceOfTheSources) {
  struct Case {
    const char* name;
    std::string target;  // host folder of drive e
    std::string reason;
  };
  // Expanded one level, the items are c:\src\inner\ (a directory) and c:\src\keep.txt.
  file("src/keep.txt", 10);
  file("src/inner/deep.txt", 10);
  source.makeDirectory("src/inner/below");
  // The link lies in the home folder but leads to a source. The expected reason names the source,
  // so places have to be compared after links are resolved.
  std::filesystem::create_symlink(source.join("src/inner"), fakeHome_.join("link"));
  // This item sorts before c:\src\keep.txt. When the target holds both, as the source folder does,
  // the message names this one.
  const std::string inner = "l'élément c:\\src\\inner\\ de la sélection";
  const Case cases[] = {
      {"home", fakeHome_.path(), "est votre répertoire personnel ou le contient"},
      {"holds the sources", source.path(), "contient " + inner},
      {"is a source", source.join("src/inner"), "est " + inner},
      {"inside a source", source.join("src/inner/below"), "se trouve dans " + inner},
      {"a link to a source", fakeHome_.join("link"), "est " + inner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useDisks(16 * 1024, {Drive{'e', c.target}});
    list().ClearSelection();
    add("c:\\", {"[src]"});
    view.targetDrive = "[-e-]";
    view.optionStates.quickClear = true;
    ui.expectDisk(kFirstDisk);
    // The user says Yes in every round, so it is the refusal and not the answer that keeps the
    // files.
    ui.expectMessage(kFormatQuestion, Answer::Yes);
    ui.expectMessage("Formater rap. refusé : le lecteur e: " + c.reason +
                     ".\nLe backup sera écrit sans vider le disk.");
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_TRUE(std::filesystem::exists(source.join("src/keep.txt")));
    EXPECT_TRUE(std::filesystem::exists(source.join("src/inner/deep.txt")));
    EXPECT_TRUE(std::filesystem::exists(c.target + "/pak.001"));
    // The third and the fifth row reach the same folder, one directly and one through the link.
    // Left in place, the file of the third round would satisfy the check of the fifth.
    std::filesystem::remove(c.target + "/pak.001");
  }
}

}  // namespace
}  // namespace pavek::test
