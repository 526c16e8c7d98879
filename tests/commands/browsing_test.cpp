/*
 * Checks how picking drives and clicking entries moves the browser and fills the selection list.
 * The tests act through the dialog fixture on a small tree of real folders, then compare the
 * listing, CurrentPath(), the items and the size box. Where the browser stands is also held in the
 * CurrentDirectories singleton, so both places are checked, and the singleton must be reset when a
 * test starts over. Several tests change the disk between two steps, because a listing may be out
 * of date by the time an entry is clicked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "dialog_fixture.h"
#include "ordinary_user.h"
#include "platform/current_directories.h"
#include "platform/drive_table.h"
#include "platform/media_source.h"
#include "test_directory.h"

namespace pavek {
namespace {

using test::Texts;

class BrowsingTest : public test::DialogFixture {};

// The order fits one sort over the shown texts that ignores case: locked.txt comes before
// Readme.TXT, although 'R' is below 'l' in ASCII. The file called [x] stands among the directories
// because of its bracket.
const Texts kRootOfC = {"[DOS]",        "[DotOnly]",  "[TMP]",     "[x]",
                        "AUTOEXEC.BAT", "locked.txt", "Readme.TXT"};
const Texts kDos = {"[..]", "[Util]", "Edit.COM"};

TEST_F(BrowsingTest, PickingADriveListsItsRootInTheListsOrderAndTheStoredCase) {
  commands_.browsing().RefreshFiles();  // before any drive: nothing to list
  EXPECT_TRUE(view_.files.empty());
  EXPECT_EQ(CurrentPath(), "");

  pickDrive("[-c-]");
  EXPECT_EQ(CurrentPath(), "c:\\");
  EXPECT_EQ(view_.files, kRootOfC);
  EXPECT_EQ(CurrentDirectories::instance().currentDrive(), 'c');
  // A root is held as an empty directory here, while CurrentPath() writes it as c:\.
  EXPECT_EQ(CurrentDirectories::instance().currentDirectory('c'), "");
  EXPECT_TRUE(items().empty());
}

// Each row: what the person does, then where the browser is and what the list holds.
struct BrowseCase {
  const char* name;
  std::function<void(test::DialogFixture&)> steps;
  std::string currentPath;
  std::string currentDirectory;  // of drive c, as the platform holds it
  Texts files;
  Texts items;
};

// The steps in the table work on a BrowseSteps reference from outside the class, so the actions
// they need are offered as public methods.
class BrowseSteps : public BrowsingTest {
 public:
  void pick(const std::string& entry) { pickDrive(entry); }
  void once(const std::string& entry) { click(entry); }
  void twice(const std::string& entry) { doubleClick(entry); }
  void refresh() { commands_.browsing().RefreshFiles(); }
};

TEST_F(BrowseSteps, EdgeCasesOfBrowsing) {
  const auto steps = [](std::function<void(BrowseSteps&)> f) {
    // The cast holds because the loop below passes the running test itself, which derives from
    // BrowseSteps. The inner lambda copies f, as it outlives the call that made it.
    return [f](test::DialogFixture& d) { f(static_cast<BrowseSteps&>(d)); };
  };
  const std::vector<BrowseCase> cases = {
      {"a root shows no [..]",
       steps([](BrowseSteps& s) { s.pick("[-c-]"); }),
       "c:\\",
       "",
       kRootOfC,
       {}},
      {"a double click enters a directory and leaves it out of the list",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
       }),
       "c:\\DOS",
       "DOS",
       kDos,
       {}},
      {"an empty directory is entered and left out in its own form",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[TMP]");
       }),
       "c:\\TMP",
       "TMP",
       {"[..]"},
       {}},
      {"two levels down",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
         s.twice("[Util]");
       }),
       "c:\\DOS\\Util",
       "DOS\\Util",
       {"[..]", "[Deep]", "a.txt"},
       {}},
      {"[..] below a root goes up and adds nothing",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
         s.twice("[Util]");
         // A single click on [..] must neither add an item nor move; only the double click after
         // it goes up, from DOS\Util to DOS.
         s.once("[..]");
         s.twice("[..]");
       }),
       "c:\\DOS",
       "DOS",
       kDos,
       {}},
      {"a double click on a file in the list takes it out",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.once("AUTOEXEC.BAT");
         s.once("Readme.TXT");
         // Both files were added by single clicks; the double click takes out its own entry and
         // leaves the other.
         s.twice("AUTOEXEC.BAT");
       }),
       "c:\\",
       "",
       kRootOfC,
       {"c:\\Readme.TXT"}},
      {"a double click on a file not in the list changes nothing",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("Readme.TXT");
       }),
       "c:\\",
       "",
       kRootOfC,
       {}},
      {"a drive picked again shows its root",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
         s.pick("[-c-]");
       }),
       "c:\\",
       "",
       kRootOfC,
       {}},
      {"changing drives and coming back starts at the root",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
         s.pick("[-a-]");
         // The item from drive a stays in the list after the change back to c, whereas the DOS
         // directory entered on c is forgotten.
         s.once("Disk.TXT");
         s.pick("[-c-]");
       }),
       "c:\\",
       "",
       kRootOfC,
       {"a:\\Disk.TXT"}},
      {"Rafraichit lists CurrentPath again",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.twice("[DOS]");
         s.refresh();
       }),
       "c:\\DOS",
       "DOS",
       kDos,
       {}},
      {"a file called [x] is a file: clicked it is added, double clicked it goes",
       steps([](BrowseSteps& s) {
         s.pick("[-c-]");
         s.once("[x]");
         s.once("[DotOnly]");
         s.twice("[x]");
       }),
       "c:\\",
       "",
       kRootOfC,
       {"c:\\[DotOnly]"}},
  };
  for (const BrowseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a dialog as it stands after setup, on the same drives.
    BrowseSteps& self = *this;
    // Cleared before the view is renewed, so anything this writes to the view is thrown away with
    // the old contents.
    commands_.selection().ClearSelection();
    view_ = test::FakeMainView{};
    // The singleton would otherwise carry the drive and directory of the previous row into this
    // one.
    CurrentDirectories::instance().reset();
    c.steps(self);
    EXPECT_EQ(CurrentPath(), c.currentPath);
    EXPECT_EQ(CurrentDirectories::instance().currentDirectory('c'), c.currentDirectory);
    EXPECT_EQ(view_.files, c.files);
    EXPECT_EQ(items(), c.items);
  }
}

TEST_F(BrowsingTest, ADoubleClickRemovesWhatTheClickAddedWhateverTheCase) {
  dir_.writeFile("c/Mixed/MiXeD.TxT", "12");
  dir_.writeFile("c/Mixed/Sub Dir/in.txt", "1");
  pickDrive("[-c-]");
  doubleClick("[Mixed]");
  EXPECT_EQ(CurrentPath(), "c:\\Mixed");
  click("MiXeD.TxT");
  click("[Sub Dir]");
  EXPECT_EQ(items(), (Texts{"c:\\Mixed\\[Sub Dir]", "c:\\Mixed\\MiXeD.TxT"}));
  // The 2 bytes are those of MiXeD.TxT. The directory counts for nothing, although in.txt below it
  // holds a byte.
  EXPECT_EQ(sizeBox(), "2.");
  doubleClick("MiXeD.TxT");
  EXPECT_EQ(sizeBox(), "0.");  // its length goes with it
  // On a directory the double click does both: it takes the item out of the list and enters the
  // directory.
  doubleClick("[Sub Dir]");
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(sizeBox(), "0.");
  EXPECT_EQ(CurrentPath(), "c:\\Mixed\\Sub Dir");
}

TEST_F(BrowsingTest, ADriveThatIsNotReadyListsNothingAndKeepsWhereTheBrowserWas) {
  // Nothing creates the folder no-disk, which makes b a drive that exists in the table but is not
  // ready.
  useDrives("c=" + dir_.join("c") + ";a=" + dir_.join("a") + ";b=" + dir_.join("no-disk"));
  pickDrive("[-c-]");
  doubleClick("[DOS]");
  pickDrive("[-b-]");
  EXPECT_TRUE(view_.files.empty());
  // Only the listing is emptied by the failed pick. The path, the current drive and its directory
  // stay on c, which is what lets the refresh below bring the old list back.
  EXPECT_EQ(CurrentPath(), "c:\\DOS");
  EXPECT_EQ(CurrentDirectories::instance().currentDrive(), 'c');
  EXPECT_EQ(CurrentDirectories::instance().currentDirectory('c'), "DOS");
  EXPECT_TRUE(ui_.prompts().empty());

  // The list of the drive the browser is on comes back, and its entries are found where they
  // are listed, not on the drive that is not ready.
  commands_.browsing().RefreshFiles();
  EXPECT_EQ(view_.files, kDos);
  click("Edit.COM");
  EXPECT_EQ(items(), (Texts{"c:\\DOS\\Edit.COM"}));
  // The length can only come from c:\DOS\Edit.COM, so the entry was looked up on the drive being
  // browsed and not on b.
  EXPECT_EQ(sizeBox(), "100.");

  // A drive whose folder went away after it was listed.
  pickDrive("[-a-]");
  test::TestDirectory::removeTree(dir_.join("a"));
  commands_.browsing().RefreshFiles();
  EXPECT_TRUE(view_.files.empty());
  pickDrive("[-a-]");
  EXPECT_TRUE(view_.files.empty());
  EXPECT_EQ(CurrentPath(), "a:\\");
}

// A removable drive whose medium comes and goes: where it is now, empty while there is none.
class PluggedMedium : public MediaSource {
 public:
  // The wanted disk is ignored: whatever folder root names at that moment is the medium, and an
  // empty text means there is none.
  std::string locate(const DiskWanted&) override { return root; }
  void release() override {}
  std::string root;
};

TEST_F(BrowsingTest, ARemovableDriveIsLookedForWhenPickedAndRefreshed) {
  // Shared with the drive table, so a change of root through this pointer is what the drive finds
  // the next time it looks.
  auto medium = std::make_shared<PluggedMedium>();
  DriveTable::setCurrent(DriveTable({Drive{'c', dir_.join("c")}, Drive{'b', medium}}));
  pickDrive("[-b-]");  // nothing in the drive
  EXPECT_TRUE(view_.files.empty());
  EXPECT_EQ(CurrentPath(), "");
  medium->root = dir_.join("a");  // a disk goes in
  pickDrive("[-b-]");
  EXPECT_EQ(CurrentPath(), "b:\\");
  EXPECT_EQ(view_.files, (Texts{"Disk.TXT"}));
  medium->root = dir_.join("c");  // another disk
  // A refresh alone must notice the exchange, so the medium is located again and the folder found
  // earlier is not reused.
  commands_.browsing().RefreshFiles();
  EXPECT_EQ(view_.files, kRootOfC);
  medium->root.clear();  // taken out
  commands_.browsing().RefreshFiles();
  EXPECT_TRUE(view_.files.empty());
  EXPECT_TRUE(ui_.prompts().empty());
}

TEST_F(BrowsingTest, ADirectoryRemovedSinceTheListingIsNotEntered) {
  pickDrive("[-c-]");
  test::TestDirectory::removeTree(dir_.join("c/TMP"));
  doubleClick("[TMP]");
  EXPECT_EQ(CurrentPath(), "c:\\");
  EXPECT_EQ(CurrentDirectories::instance().currentDirectory('c'), "");
  // The failed attempt also renews the listing: [TMP] is gone from it, though no refresh was asked
  // for.
  EXPECT_EQ(view_.files,
            (Texts{"[DOS]", "[DotOnly]", "[x]", "AUTOEXEC.BAT", "locked.txt", "Readme.TXT"}));
  EXPECT_TRUE(items().empty());

  // The directory being listed goes: the list empties and nothing is entered.
  doubleClick("[DOS]");
  test::TestDirectory::removeTree(dir_.join("c/DOS"));
  doubleClick("[Util]");
  EXPECT_TRUE(view_.files.empty());
  // With the directory itself gone the path is still kept; the browser does not fall back to the
  // root by itself.
  EXPECT_EQ(CurrentPath(), "c:\\DOS");
  EXPECT_TRUE(items().empty());
}

TEST_F(BrowsingTest, AnUnreadableDirectoryIsNotEntered) {
  dir_.writeFile("c/Closed/in.txt", "1");
  // Permission bits do not hold back root, so the steps run as an ordinary user; otherwise the
  // closed folder could be entered when the tests run as root.
  test::asOrdinaryUser({dir_.path()}, [&] {
    ::chmod(dir_.join("c/Closed").c_str(), 0);
    pickDrive("[-c-]");
    doubleClick("[Closed]");
    ::chmod(dir_.join("c/Closed").c_str(), 0755);
    EXPECT_EQ(CurrentPath(), "c:\\");
    EXPECT_EQ(CurrentDirectories::instance().currentDirectory('c'), "");
    // Unlike a removed directory, one that cannot be read still exists, so it stays in the list.
    EXPECT_TRUE(shows("[Closed]"));
  });
}

TEST_F(BrowsingTest, NamesTheListingCanShow) {
  const std::string longName(100, 'n');
  dir_.writeFile("c/Names/" + longName + ".txt", "12345");
  dir_.writeFile("c/Names/back\\slash.txt", "1");  // no DOS path can carry it
  dir_.writeFile("c/Names/caf\xe9.txt", "12");     // not UTF-8
  dir_.writeFile("c/Names/c:/in.txt", "1");        // a directory called "c:" is a name
  pickDrive("[-c-]");
  doubleClick("[Names]");
  // Of the four names written, the one with a backslash is left out without any message; the entry
  // [..] comes on top.
  EXPECT_EQ(view_.files, (Texts{"[..]", "[c:]", "caf\xe9.txt", longName + ".txt"}));
  click(longName + ".txt");
  click("caf\xe9.txt");
  EXPECT_EQ(items(), (Texts{"c:\\Names\\caf\xe9.txt", "c:\\Names\\" + longName + ".txt"}));
  // The sum is 5 bytes for the long name and 2 for the name that is not UTF-8, so both files were
  // found on disk under their exact bytes.
  EXPECT_EQ(sizeBox(), "7.");
  doubleClick("[c:]");
  // The second c: is taken as a plain directory name; read as a drive it would have led back to
  // the root.
  EXPECT_EQ(CurrentPath(), "c:\\Names\\c:");
  EXPECT_EQ(view_.files, (Texts{"[..]", "in.txt"}));
}

TEST_F(BrowsingTest, RefreshShowsWhatChangedOnDisk) {
  pickDrive("[-c-]");
  doubleClick("[DOS]");
  dir_.writeFile("c/DOS/New.txt", "n");
  test::TestDirectory::removeTree(dir_.join("c/DOS/Edit.COM"));
  commands_.browsing().RefreshFiles();
  // The new file appears and the deleted one goes in a single refresh, and the browser stays in
  // the same directory.
  EXPECT_EQ(view_.files, (Texts{"[..]", "[Util]", "New.txt"}));
  EXPECT_EQ(CurrentPath(), "c:\\DOS");
}

}  // namespace
}  // namespace pavek
