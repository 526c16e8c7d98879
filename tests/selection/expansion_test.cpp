/*
 * Checks the three expansions of SelectionList, which replace bracketed directory items such as
 * c:\[DOS] by what the directories hold. ExpansionTest starts from three known items over a fixed
 * tree and spells out the resulting lines, byte total and observer events. AgreementTest builds a
 * larger pseudo-random tree and compares the model with ReferenceExpansion run from the same
 * start. Both map drive c: to a scratch directory before adding items, because the DOS paths
 * resolve through the current drive table. Results that involve locked.txt depend on whether the
 * process runs as root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "ordinary_user.h"
#include "platform/drive_table.h"
#include "reference_expansion.h"
#include "selection/selection_list.h"

namespace pavek {
namespace {

using Texts = std::vector<std::string>;

// Flattens the observer calls into one ordered log, so a test can compare the whole sequence at
// once. An extra call, such as one insert per new line, makes that comparison fail.
class RecordingView : public SelectionObserver {
 public:
  void itemInserted(std::size_t) override { events.push_back("insert"); }
  void listReset() override { events.push_back("reset"); }
  void beginLongOperation(bool wait) override { events.push_back(wait ? "begin wait" : "begin"); }
  void endLongOperation(bool wait) override { events.push_back(wait ? "end wait" : "end"); }
  void totalShown(std::string_view text) override {
    events.push_back("total " + std::string(text));
  }
  std::vector<std::string> events;
};

class ExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.AddEntry("c:\\", "[DOS]");
    list.AddEntry("c:\\", "AUTOEXEC.BAT");
    list.AddEntry("c:\\", "[TMP]");
    ASSERT_EQ(list.texts(), (Texts{"c:\\[DOS]", "c:\\AUTOEXEC.BAT", "c:\\TMP\\"}));
    ASSERT_EQ(list.SelectionTotal(), 10u);
  }
  // locked.txt has no read permission, which binds everyone but root.
  static bool lockedReads() { return !test::permissionsBind(); }

  // Built as a member, so drive c: is already mapped when SetUp adds the first item.
  test::FixtureTree tree;
  SelectionList list;
};

TEST_F(ExpansionTest, ExpandAllLeavesTheReadableFilesOfTheWholeTree) {
  RecordingView view;
  list.setObserver(&view);
  list.ExpandAll();
  Texts expected{"c:\\AUTOEXEC.BAT",
                 "c:\\DOS\\.cfg",
                 "c:\\DOS\\.config\\c.txt",
                 "c:\\DOS\\Edit.COM",
                 "c:\\DOS\\OnlyDot\\.keep",
                 "c:\\DOS\\ReadOnly\\r.txt",
                 "c:\\DOS\\tolink",
                 "c:\\DOS\\Util\\a.txt",
                 "c:\\DOS\\Util\\Deep\\b.bin",
                 "c:\\DOS\\v1.\\f.txt",
                 "c:\\TMP\\"};
  // The sum is 148, or 156 with locked.txt. The second 10 is tolink, counted at the size of the
  // file it points to.
  std::uint32_t total = 10 + 3 + 6 + 100 + 1 + 4 + 10 + 5 + 7 + 2;
  if (lockedReads()) {
    // Position 4 lies between Edit.COM and OnlyDot, as the sort ignores letter case.
    expected.insert(expected.begin() + 4, "c:\\DOS\\locked.txt");
    total += 8;
  }
  // Empty directories (Vide, Util\Empty) are gone; the links to a directory and to nowhere and
  // the pipe were never listed; the empty-directory item already there stays.
  EXPECT_EQ(list.texts(), expected);
  EXPECT_EQ(list.SelectionTotal(), total);
  EXPECT_EQ(view.events.front(), "begin wait");
  EXPECT_EQ(view.events.back(), "total " + std::string(lockedReads() ? "156." : "148."));
  // One reset stands for all the changed lines, and the total is shown only after the long
  // operation ends. The last element comes from the log itself because its text was checked just
  // above.
  EXPECT_EQ(view.events, (Texts{"begin wait", "reset", "end wait", view.events.back()}));
}

TEST_F(ExpansionTest, ExpansionsDoNotLookForDuplicates) {
  list.AddEntry("c:\\DOS\\", "Edit.COM");
  list.AddEntry("c:\\DOS\\", "[Util]");
  ASSERT_EQ(list.SelectionTotal(), 110u);
  list.ExpandAll();
  const Texts texts = list.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "c:\\DOS\\Edit.COM"), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "c:\\DOS\\Util\\a.txt"), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "c:\\DOS\\Util\\Deep\\b.bin"), 2);
  // The second copies of Edit.COM, a.txt and b.bin are counted again: 148 + 112 = 260, or 268 with
  // locked.txt.
  EXPECT_EQ(list.SelectionTotal(), (lockedReads() ? 156u : 148u) + 100 + 5 + 7);
}

TEST_F(ExpansionTest, ExpandSelectedGoesOneLevelPerClickOnSelectedItemsOnly) {
  list.AddEntry("c:\\DOS\\Util\\", "[Deep]");  // not selected: stays as it is
  list.setSelected(0, true);                   // c:\[DOS]
  list.setSelected(1, true);                   // c:\AUTOEXEC.BAT, a file: stays selected
  list.ExpandSelected();
  Texts expected{
      "c:\\AUTOEXEC.BAT",    "c:\\DOS\\.cfg",         "c:\\DOS\\[.config]", "c:\\DOS\\[OnlyDot]",
      "c:\\DOS\\[ReadOnly]", "c:\\DOS\\[Util]",       "c:\\DOS\\[v1.]",     "c:\\DOS\\Edit.COM",
      "c:\\DOS\\tolink",     "c:\\DOS\\Util\\[Deep]", "c:\\TMP\\"};
  // Only files count, so this is 123; the bracketed subdirectories add nothing until their files
  // are brought in.
  std::uint32_t total = 10 + 3 + 100 + 10;
  if (lockedReads()) {
    expected.insert(expected.begin() + 8, "c:\\DOS\\locked.txt");
    total += 8;
  }
  EXPECT_EQ(list.texts(), expected);  // Vide is empty: gone
  EXPECT_EQ(list.SelectionTotal(), total);
  std::vector<bool> flags(expected.size(), false);
  // AUTOEXEC.BAT moves from row 1 to row 0 when c:\[DOS] goes, and its flag moves with it. Lines
  // brought by the expansion start unselected, which is what limits a click to one level.
  flags[0] = true;
  EXPECT_EQ(test::flagsOf(list), flags);

  // A second click, on [Util] alone, lists it one level further.
  list.selectAll(false);
  // Row 5 is [Util] whether or not locked.txt is listed, since that line enters at row 8.
  list.setSelected(5, true);
  list.ExpandSelected();
  expected.erase(expected.begin() + 5);
  // Both new lines belong just before c:\TMP\, the last item. Util\Empty has no contents and
  // brings no line.
  expected.insert(expected.end() - 1, "c:\\DOS\\Util\\[Deep]");  // brought again: a duplicate
  expected.insert(expected.end() - 1, "c:\\DOS\\Util\\a.txt");
  EXPECT_EQ(list.texts(), expected);
  EXPECT_EQ(list.SelectionTotal(), total + 5);
}

TEST_F(ExpansionTest, ExpandOneLevelKeepsSubdirectoriesAsEmptyDirectoryItems) {
  RecordingView view;
  list.setObserver(&view);
  list.ExpandOneLevel();
  EXPECT_EQ(list.texts(),
            (Texts{"c:\\AUTOEXEC.BAT", "c:\\DOS\\.cfg", "c:\\DOS\\.config\\", "c:\\DOS\\Edit.COM",
                   "c:\\DOS\\locked.txt",  // read or not, every file is an item
                   "c:\\DOS\\OnlyDot\\", "c:\\DOS\\ReadOnly\\", "c:\\DOS\\tolink",
                   "c:\\DOS\\Util\\", "c:\\DOS\\v1.\\", "c:\\DOS\\Vide\\", "c:\\TMP\\"}));
  // Files brought in by this expansion are not added to the total, which keeps the 10 bytes it had
  // before.
  EXPECT_EQ(list.SelectionTotal(), 10u);
  EXPECT_EQ(view.events, (Texts{"begin wait", "reset", "end wait"}));  // total not shown
}

TEST_F(ExpansionTest, ADirectoryItemThatNamesNothingGoesAndBringsNothing) {
  list.append("c:\\[gone]");
  list.append("c:\\DOS\\[Vide]");  // empty by now
  list.ExpandAll();
  EXPECT_FALSE(list.contains("c:\\[gone]"));
  EXPECT_FALSE(list.contains("c:\\DOS\\[Vide]"));
  // These are the counts of a plain ExpandAll, so the two appended items left nothing behind.
  EXPECT_EQ(list.size(), lockedReads() ? 12u : 11u);
}

TEST_F(ExpansionTest, AnUnreadableDirectoryBringsNothing) {
  test::asOrdinaryUser({tree.dir().path()}, [&] {
    ::chmod(tree.dir().join("DOS/Util").c_str(), 0);
    // The directory is closed only around this call and reopened before the checks, so the scratch
    // tree can still be removed. Running as an ordinary user matters because root could list it in
    // spite of mode 0.
    list.ExpandAll();
    ::chmod(tree.dir().join("DOS/Util").c_str(), 0755);
    for (const auto& t : list.texts()) EXPECT_EQ(t.find("Util"), std::string::npos) << t;
  });
}

// What an expansion cannot read is left out and named, with the cause, in path order: by the
// whole-tree walk, by one level of the selected items, and for a directory item itself.
TEST_F(ExpansionTest, WhatCannotBeReadIsNamedWithItsCause) {
  test::asOrdinaryUser({tree.dir().path()}, [&] {
    ::chmod(tree.dir().join("DOS/Util/Deep").c_str(), 0);
    list.ExpandAll();
    ::chmod(tree.dir().join("DOS/Util/Deep").c_str(), 0755);
    std::vector<std::string> lines;
    for (const UnreadableEntry& e : list.unreadable()) lines.push_back(unreadableLine(e));
    EXPECT_EQ(lines, (Texts{"c:\\DOS\\Util\\Deep (répertoire) : accès refusé",
                            "c:\\DOS\\locked.txt : accès refusé"}));
    // Taking the records hands over both and empties the list's own store.
    EXPECT_EQ(list.takeUnreadable().size(), 2u);
    EXPECT_TRUE(list.unreadable().empty());

    list.ClearSelection();
    list.append("c:\\DOS\\[Util]");
    list.selectAll(true);
    ::chmod(tree.dir().join("DOS/Util/Deep").c_str(), 0);
    list.ExpandSelected();
    // Deep leaves a record but no line, while Empty leaves neither.
    EXPECT_EQ(list.texts(), (Texts{"c:\\DOS\\Util\\a.txt"}));
    ASSERT_EQ(list.unreadable().size(), 1u);
    EXPECT_EQ(list.unreadable()[0].path, "c:\\DOS\\Util\\Deep");
    EXPECT_TRUE(list.unreadable()[0].directory);

    ::chmod(tree.dir().join("DOS/Util").c_str(), 0);
    list.ClearSelection();
    // Clearing also drops the record about Deep, so the one checked below can come only from
    // ExpandOneLevel.
    EXPECT_TRUE(list.unreadable().empty());
    list.append("c:\\DOS\\[Util]");
    list.ExpandOneLevel();
    ::chmod(tree.dir().join("DOS/Util").c_str(), 0755);
    ::chmod(tree.dir().join("DOS/Util/Deep").c_str(), 0755);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(list.unreadable().size(), 1u);
    EXPECT_EQ(unreadableLine(list.unreadable()[0]), "c:\\DOS\\Util (répertoire) : accès refusé");
  });
}

// A generated tree of mixed-case names, empty and dot-named directories, expanded by the
// model and by the plain algorithm from the same list: the lines, their flags and the total
// must agree for each expansion.
class AgreementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standard fixes the output of mt19937 for a given seed, and plain remainders avoid
    // library-dependent distributions, so the tree is the same on each run.
    std::mt19937 random(20240607);
    const char* names[] = {"Alpha", "beta", "GAMMA", ".dot", "v2.", "x_y", "Zed", "mid-dle"};
    std::vector<std::string> dirs{""};
    for (int i = 0; i < 60; ++i) {
      const std::string parent = dirs[random() % dirs.size()];
      // The counter keeps names distinct even when letter case is ignored.
      std::string name = std::string(names[random() % 8]) + std::to_string(i);
      const std::string path = parent.empty() ? name : parent + "/" + name;
      dir.makeDirectory(path);
      dirs.push_back(path);
    }
    for (int i = 0; i < 250; ++i) {
      // Index 0 is the root and is left out, so files go into subdirectories only. Stepping down
      // turns 8 into 7 and cannot reach 0, the smallest multiple here being 4.
      std::size_t d = 1 + random() % (dirs.size() - 1);
      if (d % 4 == 0) --d;  // every fourth directory gets no files, so some stay empty
      const std::string& parent = dirs[d];
      std::string name = std::string(names[random() % 8]) + "f" + std::to_string(i) + ".Txt";
      dir.writeFile(parent + "/" + name, std::string(random() % 5000, 'q'));
    }
    DriveTable::setCurrent(DriveTable({Drive{'c', dir.path()}}));
    for (std::size_t d = 1; d < dirs.size(); d += 7) {
      const std::string& path = dirs[d];
      const auto slash = path.rfind('/');
      const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
      std::string dos = "c:\\" + parent;
      for (char& c : dos) c = c == '/' ? '\\' : c;
      if (!parent.empty()) dos += "\\";
      // Without a slash the position is npos, and adding 1 wraps it to 0, so substr yields the
      // whole name.
      start.AddEntry(dos, "[" + path.substr(slash + 1) + "]");
    }
    // The first directory could draw only the root as its parent, so its path is a single
    // top-level name.
    start.AddEntry("c:\\" + dirs[1].substr(0, dirs[1].find('/')) + "\\", "[..]");
    start.insertSorted(start.item(0).text);  // a duplicate directory item
    // Selecting alternate rows gives ExpandSelected both items to expand and items to leave alone.
    for (std::size_t r = 0; r < start.size(); r += 2) start.setSelected(r, true);
    ASSERT_GE(start.size(), 6u);
  }

  void check(test::ReferenceExpansion::Kind kind) {
    test::ReferenceExpansion reference;
    reference.items = start.items();
    reference.total = start.SelectionTotal();
    reference.run(kind);
    // Works on a copy, so the start list stays unchanged for the size comparison at the end.
    SelectionList model = start;
    model.setObserver(nullptr);
    if (kind == test::ReferenceExpansion::Kind::All) model.ExpandAll();
    if (kind == test::ReferenceExpansion::Kind::Selected) model.ExpandSelected();
    if (kind == test::ReferenceExpansion::Kind::OneLevel) model.ExpandOneLevel();
    // A size mismatch must stop here, or the loop could index past the end of the reference items.
    ASSERT_EQ(model.size(), reference.items.size());
    for (std::size_t r = 0; r < model.size(); ++r) {
      EXPECT_EQ(model.item(r).text, reference.items[r].text) << r;
      EXPECT_EQ(model.item(r).selected, reference.items[r].selected) << r;
    }
    EXPECT_EQ(model.SelectionTotal(), reference.total);
    // Guards against an agreement reached only because neither side expanded anything.
    EXPECT_GT(model.size(), start.size());
  }

  test::TestDirectory dir;
  SelectionList start;
};

TEST_F(AgreementTest, ExpandAllAgreesWithThePlainAlgorithm) {
  check(test::ReferenceExpansion::Kind::All);
}
TEST_F(AgreementTest, ExpandSelectedAgreesWithThePlainAlgorithm) {
  check(test::ReferenceExpansion::Kind::Selected);
}
TEST_F(AgreementTest, ExpandOneLevelAgreesWithThePlainAlgorithm) {
  check(test::ReferenceExpansion::Kind::OneLevel);
}

}  // namespace
}  // namespace pavek
