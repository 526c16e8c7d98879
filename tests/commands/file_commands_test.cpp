/*
 * Runs the erase, move, copy, rename, new directory, attribute and archive name commands against
 * real files in a scratch directory, with scripted answers in place of a person. A typical case
 * writes files, fills the selection list with DOS paths such as c:\a.txt, queues the prompts it
 * expects, calls a command, then checks the disk, the list and the prompts. Prompts are queued
 * before the call because the command needs their answers while it runs. The drive table is shared
 * by the whole process, so the fixture saves it, maps c: to the folder c, and restores it at the
 * end.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/main_commands.h"
#include "fake_main_view.h"
#include "ordinary_user.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Rows = std::vector<std::size_t>;

// Yes erases the selected rows alone and No erases the whole list, so neither answer cancels.
constexpr const char* kOnlySelected =
    "Voulez-vous effacer uniquement les fichiers sélectionnés dans la liste ?";
constexpr const char* kEraseError = "Erreur d'effacement.";

// Looks at the entry itself, so a dangling link counts as present, where fs::exists would follow
// it and answer false. An error other than absence, such as a folder that may not be searched,
// also counts as present.
bool present(const std::string& hostPath) {
  std::error_code error;
  return fs::symlink_status(hostPath, error).type() != fs::file_type::not_found;
}

// lstat gives the mode of a link itself, not of its target. The mask drops the file type and keeps
// the set-id and sticky bits along with the nine rwx bits. If the call fails the test is marked
// failed and the answer is 0.
unsigned permissions(const std::string& hostPath) {
  struct stat st {};
  EXPECT_EQ(::lstat(hostPath.c_str(), &st), 0) << hostPath;
  return st.st_mode & 07777u;
}

// Drive c: is the folder c of a scratch directory; outside lies beside it, under no drive.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before useDrives, which replaces the table that TearDown has to put back.
    saved_ = DriveTable::current();
    useDrives("c=" + dir_.makeDirectory("c"));
    dir_.makeDirectory("outside");
  }
  void TearDown() override {
    // Read-only folders of a case would keep the scratch directory from going.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      // Removing what a folder holds needs write and search permission on it, which 0755 gives
      // back to the owner. Links are skipped because is_directory and chmod both follow them, and
      // the mode would change on the target, perhaps one a case has set on purpose.
      if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
    }
    DriveTable::setCurrent(saved_);
  }

  void useDrives(const std::string& text) {
    std::optional<DriveTable> table = DriveTable::parse(text);
    // A failed ASSERT returns from this helper alone: the table stays as it was and the calling
    // test goes on.
    ASSERT_TRUE(table.has_value());
    DriveTable::setCurrent(*table);
  }
  // A host path on drive c: ("docs/a.txt").
  std::string onC(const std::string& relative) const { return dir_.join("c/" + relative); }
  void fillList(const Texts& items) {
    // insertSorted decides the position, so the numbers put in rowsSelected count rows of the
    // sorted list, not the order of the items given here.
    for (const std::string& item : items) commands_.selection().insertSorted(item);
  }

  test::TestDirectory dir_;
  DriveTable saved_;
  test::ScriptedUi ui_;
  test::FakeMainView view_;
  MainCommands commands_{view_, ui_};
};

// Each row: what the disk holds, what the list names and what the person selected and
// answered; then what is left on the disk and in the list.
struct EraseCase {
  const char* name;
  Texts files;                   // files to write on c:, directories end in "/"
  Texts items;                   // the list, sorted as the list keeps it
  // Counted from zero: {1, 3} in a list of a.txt to e.txt means b.txt and d.txt.
  Rows selected;                 // rows selected in the list box
  std::optional<Answer> answer;  // to the question, when it is asked
  Texts kept;                    // what must still be on c: afterwards
  Texts gone;                    // what must be gone from c:
  // The same as items when just the selected rows were erased. Empty after a whole-list erase,
  // even where a directory had to stay on the disk.
  Texts listAfter;
};

TEST_F(FileCommandsTest, EraseCases) {
  // A name in square brackets is a directory not yet expanded, and a path ending in a backslash is
  // an empty directory. The last row has both a file called [x] and a directory x, and the file is
  // the one that goes.
  const EraseCase cases[] = {
      {"three files, none selected: no question, all erased, the list emptied",
       {"a.txt", "b.txt", "c.txt"},
       {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt"},
       {},
       std::nullopt,
       {},
       {"a.txt", "b.txt", "c.txt"},
       {}},
      {"every item selected: the same, no question",
       {"a.txt", "b.txt", "c.txt"},
       {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt"},
       {0, 1, 2},
       std::nullopt,
       {},
       {"a.txt", "b.txt", "c.txt"},
       {}},
      {"two of five selected, Yes: only those two erased, all five items stay",
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt", "c:\\d.txt", "c:\\e.txt"},
       {1, 3},
       Answer::Yes,
       {"a.txt", "c.txt", "e.txt"},
       {"b.txt", "d.txt"},
       {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt", "c:\\d.txt", "c:\\e.txt"}},
      {"two of five selected, No: all five erased, the list emptied",
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {"c:\\a.txt", "c:\\b.txt", "c:\\c.txt", "c:\\d.txt", "c:\\e.txt"},
       {1, 3},
       Answer::No,
       {},
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {}},
      {"an empty-directory item and an unexpanded one now empty: both removed",
       {"empty/", "was/"},
       {"c:\\[was]", "c:\\empty\\"},
       {},
       std::nullopt,
       {},
       {"empty", "was"},
       {}},
      {"a directory that still holds files is kept, without a message",
       {"full/inside.txt", "deep/sub/"},
       {"c:\\[deep]", "c:\\full\\"},
       {},
       std::nullopt,
       {"full/inside.txt", "deep/sub"},
       {},
       {}},
      {"names are matched ignoring case, as every DOS path is",
       {"Docs/Report.TXT"},
       {"c:\\docs\\report.txt"},
       {},
       std::nullopt,
       {"Docs"},
       {"Docs/Report.TXT"},
       {}},
      {"a file called [x] is erased as the file it is",
       {"[x]", "x/keep.txt"},
       {"c:\\[x]"},
       {},
       std::nullopt,
       {"x/keep.txt"},
       {"[x]"},
       {}},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This takes the root of c: away with everything in it, so the next line makes it again.
    // Without the pair a row would find what the row before it left behind.
    test::TestDirectory::removeTree(onC(""));
    dir_.makeDirectory("c");
    for (const std::string& file : c.files) {
      if (file.back() == '/') {
        dir_.makeDirectory("c/" + file);
      } else {
        dir_.writeFile("c/" + file, "x");
      }
    }
    // A new ui, view and list for each row, so the prompt count and the totals checked below start
    // from nothing.
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    for (const std::string& item : c.items) commands.selection().insertSorted(item);
    // A marker with no relation to the files, which hold one byte each. Finding 1234 again below
    // shows that the erase neither subtracts from the total nor computes it anew.
    commands.selection().addLength(1234);
    view.rowsSelected = c.selected;
    if (c.answer) ui.expectMessage(kOnlySelected, *c.answer);

    commands.fileCommands().EraseFiles();

    EXPECT_TRUE(ui.allExpectationsMet());
    // Also catches a question asked in a row that expects none.
    EXPECT_EQ(ui.prompts().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(ui.prompts()[0].caption, "Confirmation");
      EXPECT_EQ(ui.prompts()[0].buttons, Buttons::YesNo);
      EXPECT_EQ(ui.prompts()[0].icon, Icon::Question);
    }
    for (const std::string& file : c.kept) EXPECT_TRUE(present(onC(file))) << file;
    for (const std::string& file : c.gone) EXPECT_FALSE(present(onC(file))) << file;
    EXPECT_EQ(commands.selection().texts(), c.listAfter);
    // The total and its display are not the erase command's business.
    EXPECT_EQ(commands.selection().SelectionTotal(), 1234u);
    // The view adds an entry at every showTotal call, so an empty vector means the size box was
    // not written to.
    EXPECT_TRUE(view.totals.empty());
    EXPECT_EQ(ui.waitCursorDepth(), 0);
  }
}

// Neither mode stops the removal: POSIX asks for write permission on the parent folder, here the
// root of c:, which still has it. The command gets through without a question or an error box.
TEST_F(FileCommandsTest, AReadOnlyFileLosesItsReadOnlyAttributeAndGoes) {
  const std::string file = dir_.writeFile("c/ro.txt", "keep me?");
  const std::string dir = dir_.makeDirectory("c/rodir");
  ::chmod(file.c_str(), 0444);
  ::chmod(dir.c_str(), 0555);
  fillList({"c:\\ro.txt", "c:\\rodir\\"});
  commands_.fileCommands().EraseFiles();
  EXPECT_FALSE(present(file));
  EXPECT_FALSE(present(dir));
  EXPECT_TRUE(ui_.prompts().empty());
}

TEST_F(FileCommandsTest, OnlyTheSelectedItemsAreErasedUnderTheWaitCursor) {
  dir_.writeFile("c/a.txt", "a");
  dir_.writeFile("c/b.txt", "b");
  fillList({"c:\\a.txt", "c:\\b.txt", "c:\\gone.txt"});
  // Rows 1 and 2 are b.txt and gone.txt, and the latter is not on the disk. So one selected item
  // is erased, the other ends in the error box, and a.txt must survive.
  view_.rowsSelected = {1, 2};
  ui_.expectMessage(kOnlySelected, Answer::Yes);
  // The erase error comes for the item that names nothing; the box keeps the arrow.
  ui_.expectMessage(kEraseError, Answer::Ok, [this] { EXPECT_EQ(ui_.waitCursorDepth(), 0); });
  commands_.fileCommands().EraseFiles();
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_TRUE(present(onC("a.txt")));
  EXPECT_FALSE(present(onC("b.txt")));
  // The item of the erased b.txt stays too, as in the selected way of EraseCases.
  EXPECT_EQ(commands_.selection().size(), 3u);
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
  // ASSERT rather than EXPECT, because prompts()[1] below would read past the end if the second
  // box had not come.
  ASSERT_EQ(ui_.prompts().size(), 2u);
  EXPECT_EQ(ui_.prompts()[1].caption, "ERREUR");
  EXPECT_EQ(ui_.prompts()[1].buttons, Buttons::Ok);
  EXPECT_EQ(ui_.prompts()[1].icon, Icon::Warning);
}

// Items a selection file may hold, which name nothing that can be erased: each shows the
// erase error, leaves the list in the whole-list form and erases nothing else.
TEST_F(FileCommandsTest, ItemsThatNameNothingErasableShowTheEraseErrorAndEraseNothing) {
  // These two are what the crooked paths would hit if they were tidied up first: collapsing ".."
  // in c:\sub\..\keep.txt gives c:\keep.txt, and dropping the empty component in c:\sub\\keep.txt
  // gives the one in sub.
  dir_.writeFile("c/keep.txt", "keep");
  dir_.writeFile("c/sub/keep.txt", "keep");
  const std::string host = dir_.writeFile("outside/host.txt", "host");
  const Texts items = {
      "c:\\gone.txt",           // the file is not there
      "c:\\nowhere\\gone.txt",  // nor its directory
      "c:\\sub\\..\\keep.txt",  // ".." is no name of its own
      "c:\\.\\keep.txt",        // nor is "."
      "c:\\sub\\\\keep.txt",    // an empty component
      "c:\\a/b",                // a name no DOS path can carry
      "c:\\",                   // the root of the drive itself
      "c:\\sub\\..\\",          // the root again, as an empty directory
      "q:\\keep.txt",           // a drive there is not
      host,                     // a host path is no item
      "",                       // nothing at all
      "c:\\keep.txt\\inner",    // a file is no directory
  };
  for (const std::string& item : items) {
    SCOPED_TRACE(item);
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    commands.selection().append(item);
    ui.expectMessage(kEraseError);
    commands.fileCommands().EraseFiles();
    EXPECT_TRUE(ui.allExpectationsMet());
    // The whole-list form empties the list even when the erase failed.
    EXPECT_TRUE(commands.selection().empty());
    EXPECT_TRUE(present(onC("keep.txt")));
    EXPECT_TRUE(present(onC("sub/keep.txt")));
    EXPECT_TRUE(present(onC("")));
    EXPECT_TRUE(present(host));
  }
}

TEST_F(FileCommandsTest, AFileInADirectoryTheUserCannotChangeStaysWithoutAMessage) {
  const std::string file = dir_.writeFile("c/locked/f.txt", "f");
  // Root is not held back by permission bits and could erase the file all the same, so the body
  // runs as an ordinary user.
  test::asOrdinaryUser({dir_.path()}, [&] {
    ::chmod(dir_.join("c/locked").c_str(), 0555);
    fillList({"c:\\locked\\f.txt"});
    commands_.fileCommands().EraseFiles();
    EXPECT_TRUE(present(file));
    // A removal the system refuses is silent, unlike an item that names nothing, which shows the
    // erase error. The list is emptied in both cases.
    EXPECT_TRUE(ui_.prompts().empty());
    EXPECT_TRUE(commands_.selection().empty());
    ::chmod(dir_.join("c/locked").c_str(), 0755);
  });
}

// Nothing is ever erased through a symbolic link: a link the list names is removed itself,
// and an item whose path passes through one erases nothing.
TEST_F(FileCommandsTest, LinksAreRemovedThemselvesAndNeverFollowed) {
  // The targets all lie outside c:, so a change to one of them can come only from following a
  // link. They differ in kind: a read-only file, a directory with a file in it, an empty directory
  // and, for the dangling link, nothing.
  const std::string target = dir_.writeFile("outside/precious.txt", "the only copy");
  const std::string targetDir = dir_.makeDirectory("outside/dir");
  const std::string inner = dir_.writeFile("outside/dir/inner.txt", "inner");
  // The telling target for directory links: an erase that resolved the link first could remove it,
  // while the directory holding inner.txt would be kept anyway for not being empty.
  const std::string emptyTarget = dir_.makeDirectory("outside/empty");
  ::chmod(target.c_str(), 0444);
  ASSERT_EQ(::symlink(target.c_str(), onC("file-link").c_str()), 0);
  ASSERT_EQ(::symlink(targetDir.c_str(), onC("dir-link").c_str()), 0);
  ASSERT_EQ(::symlink(emptyTarget.c_str(), onC("empty-link").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.join("outside/none").c_str(), onC("dangling").c_str()), 0);
  dir_.makeDirectory("c/real");
  ASSERT_EQ(::symlink(targetDir.c_str(), onC("real/via").c_str()), 0);

  struct LinkCase {
    const char* item;
    bool error;           // shows "Erreur d'effacement."
    // Null in the rows that end in the error box, where nothing is checked as removed.
    const char* removed;  // the link the item names, removed itself
  };
  // The rows share one tree that is not rebuilt between them, so their order counts: real\via has
  // to be walked through before the last row removes it.
  const LinkCase cases[] = {
      {"c:\\file-link", false, "file-link"},
      {"c:\\dangling", false, "dangling"},
      {"c:\\[dir-link]", false, "dir-link"},
      {"c:\\empty-link\\", false, "empty-link"},
      // Through a link on the way: the file behind it is never reached.
      {"c:\\dir-link\\inner.txt", true, nullptr},
      {"c:\\real\\via\\inner.txt", true, nullptr},
      {"c:\\real\\via\\", false, "real/via"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.item);
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    commands.selection().append(c.item);
    if (c.error) ui.expectMessage(kEraseError);
    commands.fileCommands().EraseFiles();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_EQ(ui.prompts().size(), c.error ? 1u : 0u);
    if (c.removed != nullptr) {
      EXPECT_FALSE(present(onC(c.removed)));
    }
  }
  // Every target is as it was, the read-only one still read-only.
  EXPECT_EQ(
      test::TestDirectory::readFile(target),
      (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'o', 'n', 'l', 'y', ' ', 'c', 'o', 'p', 'y'}));
  // chmod follows links, so clearing the read-only attribute by way of file-link would show here
  // as a changed mode on the target.
  EXPECT_EQ(permissions(target), 0444u);
  EXPECT_TRUE(present(inner));
  EXPECT_TRUE(fs::is_directory(targetDir));
  EXPECT_TRUE(fs::is_directory(emptyTarget));
}

// The rule against following links begins below the drive's root. Here the drive table maps c: to
// a link, and c:\f.txt is erased in the folder that link leads to.
TEST_F(FileCommandsTest, ADriveWhoseRootIsALinkErasesInsideIt) {
  const std::string file = dir_.writeFile("outside/real-root/f.txt", "f");
  ASSERT_EQ(::symlink(dir_.join("outside/real-root").c_str(), dir_.join("linked-c").c_str()), 0);
  useDrives("c=" + dir_.join("linked-c"));
  fillList({"c:\\f.txt"});
  commands_.fileCommands().EraseFiles();
  EXPECT_FALSE(present(file));
  EXPECT_TRUE(ui_.prompts().empty());
}

TEST_F(FileCommandsTest, AfterAnEraseTheFileListShowsTheBrowsedDirectoryAgain) {
  dir_.writeFile("c/a.txt", "a");
  dir_.writeFile("c/b.txt", "b");
  view_.driveSelected = "[-c-]";
  commands_.browsing().DriveChanged();
  ASSERT_EQ(view_.files, (Texts{"a.txt", "b.txt"}));
  fillList({"c:\\a.txt"});
  commands_.fileCommands().EraseFiles();
  // The command rereads the browsed folder itself: no second DriveChanged is needed for a.txt to
  // vanish from the window.
  EXPECT_EQ(view_.files, (Texts{"b.txt"}));
}

TEST_F(FileCommandsTest, MenuEnablersFollowTheListTheModeAndCurrentPath) {
  const FileCommandsController& files = commands_.fileCommands();
  // Holds a reference to the controller, so each call reads its present state and the five
  // enablers that depend on the list are compared at once.
  const auto listCommands = [&files] {
    return std::vector<bool>{files.CeEraseFiles(), files.CeMoveFiles(), files.CeCopyFiles(),
                             files.CeRenameFiles(), files.CeShowAttributes()};
  };
  const std::vector<bool> none(5, false);
  const std::vector<bool> all(5, true);
  EXPECT_EQ(listCommands(), none);       // an empty list
  EXPECT_FALSE(files.CeNewDirectory());  // no directory browsed yet

  fillList({"c:\\a.txt"});
  // One item is enough and no row needs to be selected. a.txt is not on the disk in this test, so
  // the enablers do not look for the file.
  EXPECT_EQ(listCommands(), all);
  commands_.selection().setSelectionMode(false);  // restore mode
  EXPECT_EQ(listCommands(), none);
  EXPECT_FALSE(files.CeNewDirectory());
  // "Nouveau répertoire." follows CurrentPath alone, whatever the mode and the list.
  view_.driveSelected = "[-c-]";
  commands_.browsing().DriveChanged();
  EXPECT_TRUE(files.CeNewDirectory());
  commands_.selection().setSelectionMode(true);
  commands_.selection().removeAt(0);
  // Back in selection mode, but the list is now empty, and that alone turns the five off.
  EXPECT_EQ(listCommands(), none);
  EXPECT_TRUE(files.CeNewDirectory());
  EXPECT_TRUE(ui_.prompts().empty());
}

// The menu entry is disabled in this mode, yet the command is called directly here, so it has to
// check the mode itself. Both the file and its item stay.
TEST_F(FileCommandsTest, EraseDoesNothingInRestoreMode) {
  dir_.writeFile("c/a.txt", "a");
  fillList({"c:\\a.txt"});
  commands_.selection().setSelectionMode(false);
  commands_.fileCommands().EraseFiles();
  EXPECT_TRUE(present(onC("a.txt")));
  EXPECT_EQ(commands_.selection().size(), 1u);
}

TEST_F(FileCommandsTest, WithNothingSelectedTheWindowAsksOnceNamingHowMany) {
  // No cancels here and keeps both the files and the list, the reverse of No to the question about
  // selected rows, which erases everything. The expectations below therefore turn on the answer:
  // two items left after No, none after Yes.
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
    dir_.writeFile("c/a.txt", "a");
    dir_.writeFile("c/b.txt", "b");
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    // Off unless it is set: the rows of EraseCases with nothing selected erase the whole list
    // without a question.
    commands.fileCommands().setAskBeforeErasingAll(true);
    commands.selection().insertSorted("c:\\a.txt");
    commands.selection().insertSorted("c:\\b.txt");
    ui.expectMessage("Voulez-vous effacer du disk les 2 éléments de la liste ?", answer);
    commands.fileCommands().EraseFiles();
    EXPECT_TRUE(ui.allExpectationsMet());
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].caption, "Confirmation");
    EXPECT_EQ(present(onC("a.txt")), answer == Answer::No);
    EXPECT_EQ(commands.selection().size(), answer == Answer::No ? 2u : 0u);
  }
  // One item: said in the singular. Some selected: the question of the selected way instead.
  test::ScriptedUi ui;
  test::FakeMainView view;
  MainCommands commands(view, ui);
  commands.fileCommands().setAskBeforeErasingAll(true);
  commands.selection().insertSorted("c:\\a.txt");
  ui.expectMessage("Voulez-vous effacer du disk l'élément de la liste ?", Answer::No);
  commands.fileCommands().EraseFiles();
  EXPECT_TRUE(ui.allExpectationsMet());
}

// Move and copy: a table of items, what is at the target already and what the person says.
TEST_F(FileCommandsTest, MoveAndCopyIntoAFolderNeverReplaceWithoutAQuestion) {
  struct Case {
    const char* name;
    bool move;
    Texts items;
    // Written with the single byte o, so afterwards a file that was kept reads a.txt=o and one
    // that was replaced reads a.txt=a.
    Texts atTarget;                 // files already in c:\to
    // Needs a name in atTarget when it is set, since the first one is put into the expected
    // question. Without a value, a question would be an unexpected prompt.
    std::optional<Answer> replace;  // the answer to "existe déjà", when asked
    // Written as name=byte: "sub/s.txt=s" means that to/sub/s.txt holds the one byte s. A file at
    // the target that is not listed here goes unnoticed.
    Texts inTarget;                 // what c:\to holds afterwards, with its contents' first byte
    Texts leftInSource;             // what is still in c:\from
    // Moved items leave the list. Copied items stay, and so do those that ended in an error.
    Texts listAfter;
    const char* error = nullptr;  // the error box shown
  };
  const Case cases[] = {
      {"copy two files",
       false,
       {"c:\\from\\a.txt", "c:\\from\\b.txt"},
       {},
       std::nullopt,
       {"a.txt=a", "b.txt=b"},
       {"a.txt", "b.txt"},
       {"c:\\from\\a.txt", "c:\\from\\b.txt"}},
      {"move two files: they leave the list",
       true,
       {"c:\\from\\a.txt", "c:\\from\\b.txt"},
       {},
       std::nullopt,
       {"a.txt=a", "b.txt=b"},
       {},
       {}},
      {"a name that exists, No: kept as it was",
       false,
       {"c:\\from\\a.txt"},
       {"a.txt"},
       Answer::No,
       {"a.txt=o"},
       {"a.txt"},
       {"c:\\from\\a.txt"}},
      {"a name that exists, Yes: replaced",
       true,
       {"c:\\from\\a.txt"},
       {"a.txt"},
       Answer::Yes,
       {"a.txt=a"},
       {},
       {}},
      {"a directory is moved whole",
       true,
       {"c:\\from\\[sub]"},
       {},
       std::nullopt,
       {"sub/s.txt=s"},
       {"a.txt", "b.txt"},
       {}},
      {"a directory is not copied",
       false,
       {"c:\\from\\[sub]"},
       {},
       std::nullopt,
       {},
       {"sub/s.txt"},
       {"c:\\from\\[sub]"},
       "Erreur de copie.\nc:\\from\\[sub] : un répertoire n'est pas copié (déplacez-le, ou "
       "copiez ses fichiers)."},
      {"an item naming nothing",
       true,
       {"c:\\from\\none.txt"},
       {},
       std::nullopt,
       {},
       {},
       {"c:\\from\\none.txt"},
       "Erreur de déplacement.\nc:\\from\\none.txt : introuvable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A move takes files out of from and leaves them in to, so both folders are built again for
    // every row.
    test::TestDirectory::removeTree(onC(""));
    dir_.writeFile("c/from/a.txt", "a");
    dir_.writeFile("c/from/b.txt", "b");
    dir_.writeFile("c/from/sub/s.txt", "s");
    dir_.makeDirectory("c/to");
    for (const std::string& file : c.atTarget) dir_.writeFile("c/to/" + file, "o");
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    for (const std::string& item : c.items) commands.selection().insertSorted(item);
    // The destination is asked for in every row, even in those where the item then turns out to be
    // missing or of a kind that is not copied.
    ui.expectInput("Répertoire de destination :", std::string("c:\\to"));
    // The question names the full DOS path at the target, c:\to\a.txt for the rows here, and not
    // the source.
    if (c.replace) {
      ui.expectMessage(
          "Le fichier c:\\to\\" + c.atTarget.front() + " existe déjà.\nVoulez-vous le remplacer ?",
          *c.replace);
    }
    if (c.error != nullptr) ui.expectMessage(c.error);
    FileCommandsController& files = commands.fileCommands();
    if (c.move) {
      files.MoveFiles();
    } else {
      files.CopyFiles();
    }
    EXPECT_TRUE(ui.allExpectationsMet());
    for (const std::string& entry : c.inTarget) {
      // For "a.txt=a" this is 5: the five characters before it are the name and the one after it
      // is the expected byte. Every entry of inTarget must have its "=".
      const std::size_t eq = entry.find('=');
      const auto bytes = test::TestDirectory::readFile(onC("to/" + entry.substr(0, eq)));
      // Stops before bytes[0] is read from an empty file, and catches a file that was appended to
      // instead of replaced.
      ASSERT_EQ(bytes.size(), 1u) << entry;
      EXPECT_EQ(static_cast<char>(bytes[0]), entry[eq + 1]) << entry;
    }
    for (const std::string& file : c.leftInSource) EXPECT_TRUE(present(onC("from/" + file)));
    // Tells a move from a copy: once it has gone through, the names found at the target must be
    // gone from the source folder.
    if (c.move && c.error == nullptr) {
      for (const std::string& entry : c.inTarget) {
        EXPECT_FALSE(present(onC("from/" + entry.substr(0, entry.find('=')))));
      }
    }
    EXPECT_EQ(commands.selection().texts(), c.listAfter);
  }
}

// Links: a linked file is copied or moved as the link it is, and a folder reached through a
// link is never a target.
TEST_F(FileCommandsTest, MoveAndCopyFollowNoLink) {
  const std::string precious = dir_.writeFile("outside/precious.txt", "the only copy");
  const std::string away = dir_.makeDirectory("outside/away");
  dir_.makeDirectory("c/to");
  ASSERT_EQ(::symlink(precious.c_str(), onC("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(away.c_str(), onC("via").c_str()), 0);

  fillList({"c:\\link.txt"});
  ui_.expectInput("Répertoire de destination :", std::string("c:\\to"));
  commands_.fileCommands().CopyFiles();
  // The copy has to be a link with the same target text. An ordinary file with the 13 bytes of
  // precious.txt would mean that the link had been followed.
  EXPECT_TRUE(fs::is_symlink(onC("to/link.txt")));
  EXPECT_EQ(fs::read_symlink(onC("to/link.txt")), precious);

  // The target through a link: refused, nothing lands outside the drive.
  ui_.expectInput("Répertoire de destination :", std::string("c:\\via"));
  ui_.expectMessage("Le répertoire c:\\via n'existe pas ou ne peut être ouvert.");
  // A copy leaves its item in the list, so link.txt is there for this move. The destination is
  // refused before anything is moved, and the link stays where it was.
  commands_.fileCommands().MoveFiles();
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_TRUE(fs::is_empty(away));
  EXPECT_TRUE(fs::is_symlink(onC("link.txt")));
  // 13 is the length of "the only copy", so the file behind the link was neither emptied nor
  // removed.
  EXPECT_EQ(test::TestDirectory::readFile(precious).size(), 13u);
}

// As an ordinary user (root writes anywhere: the test drops to nobody in a child then).
TEST_F(FileCommandsTest, AReadOnlyTargetRefusesWithAMessageAndKeepsTheSource) {
  dir_.writeFile("c/a.txt", "a");
  const std::string to = dir_.makeDirectory("c/ro");
  ::chmod(to.c_str(), 0555);
  // Answers with a bool instead of using EXPECT, because it may run in a forked child, and
  // failures recorded there do not reach the parent's test result. It makes its own ui and view,
  // so the copy and the move each start with an empty script.
  const auto attempt = [this](bool move) {
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    commands.selection().insertSorted("c:\\a.txt");
    ui.expectInput("Répertoire de destination :", std::string("c:\\ro"));
    ui.expectMessage(std::string(move ? "Erreur de déplacement." : "Erreur de copie.") +
                     "\nc:\\a.txt : refusé par le système (droits, place)");
    if (move) {
      commands.fileCommands().MoveFiles();
    } else {
      commands.fileCommands().CopyFiles();
    }
    // The two prompts are the destination and the error box. The source file and its item must
    // both be left, with no partial file at the target.
    return ui.allExpectationsMet() && ui.prompts().size() == 2 && present(onC("a.txt")) &&
           !present(onC("ro/a.txt")) && commands.selection().size() == 1;
  };
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    // An ordinary user is held back by mode 0555 and can try at once. Under root the scratch
    // directory is first opened to others, since the child has to pass through it to reach c:.
    if (::geteuid() != 0) {
      EXPECT_TRUE(attempt(move));
      continue;
    }
    ::chmod(dir_.path().c_str(), 0755);
    // A process that gives up root in this way cannot take it back, so this is done in a child and
    // the parent keeps the rights it needs for cleaning up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to change first: once the user id is given up, the process may no longer set
      // its group. The child leaves by _exit, which runs no destructors, so it does not tear down
      // the scratch directory the parent is still using.
      const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
      ::_exit(dropped && attempt(move) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so both are tested; a child killed by a
    // signal fails the test as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(FileCommandsTest, RenameOneItemInPlaceNeverOverAnother) {
  dir_.writeFile("c/d/old.txt", "o");
  dir_.writeFile("c/d/taken.txt", "t");
  fillList({"c:\\d\\old.txt", "c:\\d\\taken.txt"});
  FileCommandsController& files = commands_.fileCommands();

  // Two items, none selected: which one is meant cannot be told.
  ui_.expectMessage("Choisissez dans la liste le seul élément à renommer.");
  files.RenameFiles();

  // Row 0 is old.txt. The selection settles which of the two items is meant, and it stays in force
  // for the attempts that follow.
  view_.rowsSelected = {0};
  ui_.expectInput("Nouveau nom de old.txt :", std::string("taken.txt"));
  ui_.expectMessage("Impossible de renommer c:\\d\\old.txt : un élément de ce nom existe déjà.");
  files.RenameFiles();
  // Still the byte written at the start, so the refused rename did not write over the other file.
  EXPECT_EQ(test::TestDirectory::readFile(onC("d/taken.txt"))[0], 't');

  // On the host the slash separates folders, so taking this name would mean moving the file into a
  // folder a instead of renaming it in place.
  ui_.expectInput("Nouveau nom de old.txt :", std::string("a/b"));
  ui_.expectMessage("Le nom \"a/b\" ne peut nommer un fichier.");
  files.RenameFiles();

  ui_.expectInput("Nouveau nom de old.txt :", std::string("New.txt"));
  files.RenameFiles();
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_FALSE(present(onC("d/old.txt")));
  EXPECT_TRUE(present(onC("d/New.txt")));
  // The item is renamed together with the file, so a later command on the list still finds it.
  EXPECT_EQ(commands_.selection().texts(), (Texts{"c:\\d\\New.txt", "c:\\d\\taken.txt"}));
}

TEST_F(FileCommandsTest, NewDirectoryInTheBrowsedFolder) {
  dir_.makeDirectory("c/docs");
  dir_.writeFile("c/docs/exists", "x");
  view_.driveSelected = "[-c-]";
  commands_.browsing().DriveChanged();
  FileCommandsController& files = commands_.fileCommands();
  ui_.expectInput("Nom du répertoire à créer dans c:\\ :", std::string("Nouveau"));
  files.NewDirectory();
  EXPECT_TRUE(fs::is_directory(onC("Nouveau")));
  // The command refreshes the window's list itself, where a directory stands in square brackets.
  EXPECT_NE(std::find(view_.files.begin(), view_.files.end(), "[Nouveau]"), view_.files.end());

  ui_.expectInput("Nom du répertoire à créer dans c:\\ :", std::string("docs"));
  ui_.expectMessage(
      "Impossible de créer le répertoire c:\\docs : un élément de ce nom existe déjà.");
  files.NewDirectory();
  // ".." does exist on the host, but the message is about the name and not about an element
  // already there.
  ui_.expectInput("Nom du répertoire à créer dans c:\\ :", std::string(".."));
  ui_.expectMessage("Le nom \"..\" ne peut nommer un répertoire.");
  files.NewDirectory();
  EXPECT_TRUE(ui_.allExpectationsMet());
}

TEST_F(FileCommandsTest, ShowAttributesTellsKindSizeModeOwnerAndLinkTarget) {
  const char* savedZone = std::getenv("TZ");
  // Copied before setenv runs, which may invalidate the text that getenv points to. Afterwards the
  // pointer serves just to tell whether TZ was set at all.
  const std::string zone = savedZone != nullptr ? savedZone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::string file = dir_.writeFile("c/a.txt", "12345");
  // The link stores the relative text a.txt, and the "Lien vers" line must show that text
  // unresolved.
  ASSERT_EQ(::symlink("a.txt", onC("l").c_str()), 0);
  // Read on 3 January 2026 at 03:04 UTC, modified a day before.
  const timespec times[2] = {{1767409440, 0}, {1767323040, 0}};
  // The first element is the access time and the second the modification time. They lie 86,400
  // seconds apart, which gives 03/01/2026 03:04 and 02/01/2026 03:04 in UTC; under another zone
  // the expected texts would not match.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // AT_SYMLINK_NOFOLLOW sets the times of the link itself. Without it the call would go through to
  // a.txt, and the link would show the moment it was made.
  ASSERT_EQ(::utimensat(AT_FDCWD, onC("l").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  ::chmod(file.c_str(), 0444);
  // The expected names are those of whoever runs the test. Both ids need an entry in the user and
  // group databases, since these lookups return null for an id without one.
  const std::string owner = ::getpwuid(::geteuid())->pw_name;
  const std::string group = ::getgrgid(::getegid())->gr_name;
  fillList({"c:\\a.txt", "c:\\l", "c:\\none"});
  // One box covers the three items in list order, with a blank line between them. "lecture seule"
  // goes with mode 444 and is absent at 777, the size line is absent for the link, and a missing
  // item gets a line of its own instead of stopping the command.
  ui_.expectMessage(
      "c:\\a.txt\n"
      "  Fichier, 5 octets\n"
      "  Modifié : 02/01/2026 03:04\n"
      "  Accédé : 03/01/2026 03:04\n"
      "  Mode : r--r--r-- (444), lecture seule\n"
      "  Propriétaire : " +
      owner + " (groupe " + group +
      ")\n\n"
      "c:\\l\n"
      "  Lien symbolique\n"
      "  Modifié : 02/01/2026 03:04\n"
      "  Accédé : 03/01/2026 03:04\n"
      "  Mode : rwxrwxrwx (777)\n"
      "  Propriétaire : " +
      owner + " (groupe " + group +
      ")\n"
      "  Lien vers : a.txt\n\n"
      "c:\\none\n"
      "  introuvable");
  commands_.fileCommands().ShowAttributes();
  EXPECT_TRUE(ui_.allExpectationsMet());
  ASSERT_EQ(ui_.prompts().size(), 1u);
  EXPECT_EQ(ui_.prompts()[0].caption, "Voir attributs.");
  // A TZ that was unset has to be removed, not set to an empty text, because an empty TZ means UTC
  // and not the local zone. The closing tzset makes the C library read the restored value.
  if (savedZone != nullptr) {
    ::setenv("TZ", zone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(FileCommandsTest, TheListCommandsDoNothingInRestoreMode) {
  dir_.writeFile("c/a.txt", "a");
  fillList({"c:\\a.txt"});
  commands_.selection().setSelectionMode(false);
  FileCommandsController& files = commands_.fileCommands();
  files.CopyFiles();
  files.MoveFiles();
  files.RenameFiles();
  files.ShowAttributes();
  // No input was queued either: the copy and the move stop before they ask for a destination, and
  // the rename before it asks for a name.
  EXPECT_TRUE(ui_.prompts().empty());
  EXPECT_TRUE(present(onC("a.txt")));
}

TEST_F(FileCommandsTest, ArchiveNameIsAskedForWithTheCurrentNameAndEightCharacters) {
  ui_.expectInput("8 caractères maximum.", std::string("Ete_26"));
  commands_.fileCommands().EnterArchiveName();
  EXPECT_EQ(commands_.archiveName().text(), "Ete_26");  // case and all, as typed
  ASSERT_EQ(ui_.prompts().size(), 1u);
  EXPECT_EQ(ui_.prompts()[0].caption, "Entrez le nom de votre archive.");
  EXPECT_EQ(ui_.prompts()[0].maxChars, 8);
  EXPECT_FALSE(ui_.prompts()[0].secret);

  // A cancelled box gives no value, which leaves the name as it was and brings no message. That is
  // different from typing an empty text, which is refused with a reason.
  ui_.expectInput("8 caractères maximum.", std::nullopt);  // Cancel or Esc
  commands_.fileCommands().EnterArchiveName();
  EXPECT_EQ(commands_.archiveName().text(), "Ete_26");
  // A dot inside a name is accepted; it is the names "." and ".." on their own that are refused.
  ui_.expectInput("8 caractères maximum.", std::string("a.b"));
  commands_.fileCommands().EnterArchiveName();
  EXPECT_EQ(commands_.archiveName().text(), "a.b");
  EXPECT_TRUE(ui_.allExpectationsMet());
}

// A name that cannot make volume files is refused with the reason, and the name stays.
TEST_F(FileCommandsTest, ArchiveNamesThatCannotMakeVolumeFilesAreRefused) {
  struct Refused {
    std::string typed;
    // Just the first line of the box; the loop adds the line saying that the name stays "pak".
    const char* reason;
  };
  // "../x" is refused for its slash and not for its dots, so the rule on separators decides before
  // the one on "." and "..". The rows with \t and \x7f show that the control characters include
  // the one above the printable range.
  const Refused cases[] = {
      {"", "Le nom de l'archive ne peut pas être vide."},
      {"a\\b", "Le nom de l'archive ne peut contenir ni \"\\\" ni \"/\"."},
      {"../x", "Le nom de l'archive ne peut contenir ni \"\\\" ni \"/\"."},
      {"a:b", "Le nom de l'archive ne peut contenir \":\"."},
      {"pak*", "Le nom de l'archive ne peut contenir ni \"*\" ni \"?\"."},
      {"p?k", "Le nom de l'archive ne peut contenir ni \"*\" ni \"?\"."},
      {"a<b", "Le nom de l'archive ne peut contenir aucun des caractères \" < > |."},
      {"a|b", "Le nom de l'archive ne peut contenir aucun des caractères \" < > |."},
      {"tab\there", "Le nom de l'archive ne peut contenir de caractère de contrôle."},
      {std::string("a\x7f"), "Le nom de l'archive ne peut contenir de caractère de contrôle."},
      {".", "Le nom de l'archive ne peut être \".\" ni \"..\"."},
      {"..", "Le nom de l'archive ne peut être \".\" ni \"..\"."},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.typed);
    test::ScriptedUi ui;
    test::FakeMainView view;
    // A new MainCommands starts with the name "pak", which the message and the last check rely on.
    // With one shared by all rows, a name accepted by mistake would carry over into the rows after
    // it.
    MainCommands commands(view, ui);
    ui.expectInput("8 caractères maximum.", c.typed);
    ui.expectMessage(std::string(c.reason) + "\nLe nom reste \"pak\".");
    commands.fileCommands().EnterArchiveName();
    EXPECT_TRUE(ui.allExpectationsMet());
    // The input box and the refusal: the command does not ask again after a name it refused.
    ASSERT_EQ(ui.prompts().size(), 2u);
    EXPECT_EQ(ui.prompts()[1].caption, "Erreur");
    EXPECT_EQ(ui.prompts()[1].icon, Icon::Warning);
    EXPECT_EQ(commands.archiveName().text(), "pak");
  }
}

}  // namespace
}  // namespace pavek
