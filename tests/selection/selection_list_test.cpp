#include "selection/selection_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixture_tree.h"
#include "ordinary_user.h"

namespace pavek {
namespace {

using Texts = std::vector<std::string>;

// Records what a view hears.
class RecordingView : public SelectionObserver {
 public:
  void itemInserted(std::size_t row) override { events.push_back("insert " + std::to_string(row)); }
  void itemRemoved(std::size_t row) override { events.push_back("remove " + std::to_string(row)); }
  void listReset() override { events.push_back("reset"); }
  void beginLongOperation(bool wait) override { events.push_back(wait ? "begin wait" : "begin"); }
  void endLongOperation(bool wait) override { events.push_back(wait ? "end wait" : "end"); }
  void totalShown(std::string_view text) override {
    events.push_back("total " + std::string(text));
  }
  std::vector<std::string> events;
};

class SelectionListTest : public ::testing::Test {
 protected:
  test::FixtureTree tree;
  RecordingView view;
  SelectionList list{&view};
};

TEST_F(SelectionListTest, AddEntryMakesTheThreeFormsInTheStoredCase) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.AddEntry("c:\\", "[DOS]");
  list.AddEntry("c:\\", "[TMP]");           // nothing but "." and ".."
  list.AddEntry("c:\\DOS\\", "[OnlyDot]");  // holds a dot-file only: not empty
  list.AddEntry("c:\\DOS\\", "[Vide]");
  list.AddEntry("c:\\DOS\\", "[.config]");  // a name beginning with a dot is a name
  list.AddEntry("c:\\DOS\\", "[..]");       // the parent: ignored
  list.AddEntry("c:\\DOS\\", "Edit.COM");
  EXPECT_EQ(list.texts(),
            (Texts{"c:\\[DOS]", "c:\\AUTOEXEC.BAT", "c:\\DOS\\[.config]", "c:\\DOS\\[OnlyDot]",
                   "c:\\DOS\\Edit.COM", "c:\\DOS\\Vide\\", "c:\\TMP\\"}));
  EXPECT_EQ(list.SelectionTotal(), 110u);
  EXPECT_EQ(list.ShowTotal(), "110.");
}

TEST_F(SelectionListTest, AddEntryTwiceAddsOnceAndShowsTheTotalOnce) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.AddEntry("C:\\", "AUTOEXEC.BAT");  // the drive letter has no case of its own
  list.AddEntry("c:\\", "[TMP]");
  list.AddEntry("c:\\", "[TMP]");
  EXPECT_EQ(list.texts(), (Texts{"c:\\AUTOEXEC.BAT", "c:\\TMP\\"}));
  EXPECT_EQ(list.SelectionTotal(), 10u);
  EXPECT_EQ(view.events, (Texts{"insert 0", "total 10.", "insert 1", "total 10."}));
}

TEST_F(SelectionListTest, AddEntryLeavesOutWhatDoesNotOpen) {
  list.AddEntry("c:\\DOS\\", "fifo");      // a pipe is never opened
  list.AddEntry("c:\\DOS\\", "gone.txt");  // no such file
  list.AddEntry("c:\\DOS\\", "[..]");
  list.AddEntry("c:\\DOS\\", "[.]");
  if (test::permissionsBind()) list.AddEntry("c:\\DOS\\", "locked.txt");
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.SelectionTotal(), 0u);
  EXPECT_TRUE(view.events.empty());
}

// A file that does not open is left out but noted, once, with its cause, until it is taken
// out again or the list emptied; a directory that cannot be listed keeps its brackets, so the
// expansion meets it and names it.
TEST_F(SelectionListTest, AnUnreadableFileIsNotedAndAnUnreadableDirectoryKeepsItsBrackets) {
  test::asOrdinaryUser({tree.dir().path()}, [&] {
    ::chmod(tree.dir().join("DOS/Util").c_str(), 0);
    list.AddEntry("c:\\DOS\\", "locked.txt");
    list.AddEntry("c:\\DOS\\", "locked.txt");
    list.AddEntry("c:\\DOS\\", "gone.txt");  // gone since the listing: nothing to tell
    list.AddEntry("c:\\DOS\\", "fifo");
    list.AddEntry("c:\\DOS\\", "[Util]");
    ::chmod(tree.dir().join("DOS/Util").c_str(), 0755);
    EXPECT_EQ(list.texts(), (Texts{"c:\\DOS\\[Util]"}));
    ASSERT_EQ(list.unreadable().size(), 1u);
    EXPECT_EQ(unreadableLine(list.unreadable()[0]), "c:\\DOS\\locked.txt : accès refusé");
    list.TakeOut("c:\\DOS\\locked.txt");  // the double click's removal
    EXPECT_TRUE(list.unreadable().empty());
    list.AddEntry("c:\\DOS\\", "locked.txt");
    list.ClearSelection();
    EXPECT_TRUE(list.unreadable().empty());
  });
}

TEST_F(SelectionListTest, AFileNamedInBracketsIsAFileItem) {
  tree.dir().writeFile("DOS/[old]", "xyz");
  list.AddEntry("c:\\DOS\\", "[old]");
  EXPECT_EQ(list.texts(), (Texts{"c:\\DOS\\[old]"}));
  EXPECT_EQ(list.SelectionTotal(), 3u);
  list.ExpandAll();  // stays as it is: it names a file, not a directory to list
  EXPECT_EQ(list.texts(), (Texts{"c:\\DOS\\[old]"}));
  EXPECT_EQ(list.SelectionTotal(), 3u);
}

// A file "[Util]" beside the directory Util: the item names the file, and no expansion may
// swap it for the directory's contents (the file would silently drop out of the backup).
TEST_F(SelectionListTest, AFileNamedInBracketsStaysBesideTheDirectoryOfThatName) {
  tree.dir().writeFile("DOS/[Util]", "xyz");
  const struct {
    const char* name;
    void (SelectionList::*expand)();
  } cases[] = {{"ExpandAll", &SelectionList::ExpandAll},
               {"ExpandSelected", &SelectionList::ExpandSelected},
               {"ExpandOneLevel", &SelectionList::ExpandOneLevel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionList fresh;
    fresh.AddEntry("c:\\DOS\\", "[Util]");
    ASSERT_EQ(fresh.texts(), (Texts{"c:\\DOS\\[Util]"}));
    ASSERT_EQ(fresh.SelectionTotal(), 3u);
    fresh.setSelected(0, true);
    (fresh.*c.expand)();
    EXPECT_EQ(fresh.texts(), (Texts{"c:\\DOS\\[Util]"}));
    EXPECT_EQ(fresh.SelectionTotal(), 3u);
    fresh.ComputeTotal();
    EXPECT_EQ(fresh.SelectionTotal(), 3u);
  }
}

TEST_F(SelectionListTest, RemoveSelectedSubtractsThePresentLengthAndWraps) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");  // 10 bytes counted
  list.AddEntry("c:\\", "[DOS]");
  list.AddEntry("c:\\DOS\\", "Edit.COM");  // 100
  ASSERT_EQ(list.SelectionTotal(), 110u);
  tree.dir().writeFile("AUTOEXEC.BAT", std::string(125, 'a'));  // grew since
  list.setSelected(0, true);                                    // c:\[DOS]: subtracts nothing
  list.setSelected(1, true);                                    // c:\AUTOEXEC.BAT: subtracts 125
  view.events.clear();
  list.RemoveSelected();
  EXPECT_EQ(list.texts(), (Texts{"c:\\DOS\\Edit.COM"}));
  EXPECT_EQ(list.SelectionTotal(), 110u - 125u);  // wraps to 4294967281
  EXPECT_EQ(list.SelectionTotal(), 4294967281u);
  EXPECT_EQ(view.events, (Texts{"begin", "reset", "end", "total 4,294,967,281."}));

  list.setSelected(0, true);
  tree.dir().writeFile("DOS/Edit.COM", "");  // shrank to nothing: subtracts 0
  list.RemoveSelected();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.SelectionTotal(), 4294967281u);
}

TEST_F(SelectionListTest, RemoveSelectedWithNothingSelectedChangesNothing) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.RemoveSelected();
  EXPECT_EQ(list.texts(), (Texts{"c:\\AUTOEXEC.BAT"}));
  EXPECT_EQ(list.SelectionTotal(), 10u);
}

TEST_F(SelectionListTest, ClearSelectionEmptiesAndShowsZero) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  view.events.clear();
  list.ClearSelection();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.SelectionTotal(), 0u);
  EXPECT_EQ(view.events, (Texts{"begin", "reset", "end", "total 0."}));
}

// On a case-sensitive file system names that differ in case only are different files, and so
// are directories: each must stay an item of its own, be counted, and open its own file.
TEST_F(SelectionListTest, NamesDifferingInCaseOnlyStayApartAndOpenTheirOwnFiles) {
  tree.dir().writeFile("Case/Report.txt", "RRR");
  tree.dir().writeFile("Case/report.txt", "rrrrr");
  tree.dir().writeFile("Case/Old/a.txt", "OO");
  tree.dir().writeFile("Case/old/a.txt", "ooooooo");
  list.AddEntry("c:\\", "[Case]");
  list.ExpandAll();
  // Equal but for case, they come in byte order, whatever order the directories were read in.
  const Texts texts{"c:\\Case\\Old\\a.txt", "c:\\Case\\old\\a.txt", "c:\\Case\\Report.txt",
                    "c:\\Case\\report.txt"};
  ASSERT_EQ(list.texts(), texts);
  EXPECT_EQ(list.SelectionTotal(), 2u + 7 + 3 + 5);
  const std::uint64_t sizes[] = {2, 7, 3, 5};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(SelectionList::readableLength(texts[i]), sizes[i]) << texts[i];
  }

  list.setSelected(2, true);  // c:\Case\Report.txt takes its own 3 bytes away
  list.RemoveSelected();
  EXPECT_EQ(list.texts(), (Texts{texts[0], texts[1], texts[3]}));
  EXPECT_EQ(list.SelectionTotal(), 2u + 7 + 5);
}

// Everything under DOS that the full listing sizes: the nine readable files (138 bytes), the
// unreadable one (8) and the link to a file (counted at its target's size, inside the 138);
// the link to a directory, the dangling link and the pipe are system entries of size 0.
constexpr std::uint32_t kDosTreeSize = 146;

TEST_F(SelectionListTest, DirectorySizeCountsTheWholeTreeFromTheListing) {
  EXPECT_EQ(SelectionList::DirectorySize("c:\\dos\\"), kDosTreeSize);
  EXPECT_EQ(SelectionList::DirectorySize("c:\\DOS"), kDosTreeSize);
  EXPECT_EQ(SelectionList::DirectorySize("c:\\dos\\util\\"), 12u);
  EXPECT_EQ(SelectionList::DirectorySize("c:\\tmp\\"), 0u);
  EXPECT_EQ(SelectionList::DirectorySize("c:\\missing\\"), 0u);
}

TEST_F(SelectionListTest, ComputeTotalCountsUnexpandedDirectoriesAndShowsEachStep) {
  list.AddEntry("c:\\", "[DOS]");
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.AddEntry("c:\\", "[TMP]");
  list.append("c:\\gone.txt");  // no longer on disk: adds nothing
  list.subtractLength(1000);    // whatever the total was, it is counted from 0
  view.events.clear();
  list.ComputeTotal();
  EXPECT_EQ(list.SelectionTotal(), kDosTreeSize + 10);
  EXPECT_EQ(view.events, (Texts{"total 146.", "total 156.", "total 156.", "total 156."}));

  // Removing the directory item later subtracts nothing: the total stays above the list.
  list.setSelected(0, true);
  list.RemoveSelected();
  EXPECT_EQ(list.texts(), (Texts{"c:\\AUTOEXEC.BAT", "c:\\TMP\\", "c:\\gone.txt"}));
  EXPECT_EQ(list.SelectionTotal(), kDosTreeSize + 10);
}

TEST_F(SelectionListTest, ComputeTotalInRestoreModeOnlyClears) {
  list.AddEntry("c:\\", "AUTOEXEC.BAT");
  list.setSelectionMode(false);
  view.events.clear();
  list.ComputeTotal();
  EXPECT_EQ(list.SelectionTotal(), 0u);
  EXPECT_TRUE(view.events.empty());
}

TEST_F(SelectionListTest, SortedInsertRemovalOfEqualTextsAndItemData) {
  list.insertSorted("c:\\b.txt", 2);
  list.insertSorted("c:\\a.txt", 0);
  list.insertSorted("c:\\c.txt", 1);
  list.insertSorted("c:\\a.txt");
  list.append("c:\\0.txt");  // at the end, not sorted
  EXPECT_EQ(list.texts(), (Texts{"c:\\a.txt", "c:\\a.txt", "c:\\b.txt", "c:\\c.txt", "c:\\0.txt"}));
  EXPECT_EQ(list.item(0).data, std::optional<std::size_t>(0));
  EXPECT_EQ(list.item(1).data, std::nullopt);  // an equal text goes after the one there
  EXPECT_EQ(list.item(3).data, std::optional<std::size_t>(1));

  EXPECT_EQ(list.removeAllEqual("C:\\A.TXT"), 0u);  // exact comparison
  EXPECT_EQ(list.removeAllEqual("c:\\a.txt"), 2u);
  EXPECT_EQ(list.texts(), (Texts{"c:\\b.txt", "c:\\c.txt", "c:\\0.txt"}));
}

}  // namespace
}  // namespace pavek

namespace pavek {
namespace {

// An item model reads the list's size when it hears of a change: announcements come before
// the change, reports after it, and every observer hears both.
class SizeAtEachEvent : public SelectionObserver {
 public:
  explicit SizeAtEachEvent(const SelectionList& list) : list_(list) {}
  void itemAboutToBeInserted(std::size_t row) override { note("before insert", row); }
  void itemInserted(std::size_t row) override { note("insert", row); }
  void itemAboutToBeRemoved(std::size_t row) override { note("before remove", row); }
  void itemRemoved(std::size_t row) override { note("remove", row); }
  std::vector<std::string> events;

 private:
  void note(const char* what, std::size_t row) {
    events.push_back(std::string(what) + " " + std::to_string(row) + " of " +
                     std::to_string(list_.size()));
  }
  const SelectionList& list_;
};

TEST(SelectionListObservers, EveryObserverHearsEachChangeBeforeAndAfter) {
  SelectionList list;
  SizeAtEachEvent first(list);
  SizeAtEachEvent second(list);
  list.addObserver(&first);
  list.addObserver(&second);
  list.addObserver(&first);  // once is enough
  list.insertSorted("c:\\b.txt");
  list.insertSorted("c:\\a.txt");
  list.append("c:\\0.txt");
  list.removeAt(1);
  list.removeAt(7);  // no such row: nothing happens
  const std::vector<std::string> expected = {
      "before insert 0 of 0", "insert 0 of 1", "before insert 0 of 1", "insert 0 of 2",
      "before insert 2 of 2", "insert 2 of 3", "before remove 1 of 3", "remove 1 of 2"};
  EXPECT_EQ(first.events, expected);
  EXPECT_EQ(second.events, expected);
  list.removeObserver(&first);
  list.removeAt(0);
  EXPECT_EQ(first.events.size(), expected.size());
  EXPECT_EQ(second.events.size(), expected.size() + 2);
}

}  // namespace
}  // namespace pavek
