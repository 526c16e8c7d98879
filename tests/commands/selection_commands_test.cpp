#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"

namespace pavek {
namespace {

using test::Texts;

// The selection list's buttons, with the list filled by clicking in FileBrow.
class SelectionCommandsTest : public test::DialogFixture {
 protected:
  SelectionController& buttons() { return commands_.selectionCommands(); }
};

TEST_F(SelectionCommandsTest, ClicksMakeTheThreeItemFormsAndTheTotalShowsInSizeBox) {
  pickDrive("[-c-]");
  click("AUTOEXEC.BAT");
  click("[DOS]");       // holds entries: unexpanded, counted as 0
  click("[TMP]");       // nothing but "." and "..": an empty-directory item
  click("[DotOnly]");   // a dot-file is an entry
  click("locked.txt");  // read-only, but readable
  EXPECT_EQ(items(), (Texts{"c:\\[DOS]", "c:\\[DotOnly]", "c:\\AUTOEXEC.BAT", "c:\\locked.txt",
                            "c:\\TMP\\"}));
  EXPECT_EQ(view_.totals, (Texts{"10.", "10.", "10.", "10.", "18."}));

  // The same file twice: added once, and the total is not shown again.
  click("AUTOEXEC.BAT");
  EXPECT_EQ(items().size(), 5u);
  EXPECT_EQ(view_.totals.size(), 5u);
  EXPECT_EQ(commands_.selection().SelectionTotal(), 18u);
}

TEST_F(SelectionCommandsTest, TheExpansionsAndTheirTotals) {
  pickDrive("[-c-]");
  click("[DOS]");
  click("Readme.TXT");
  selectRows({0});  // c:\[DOS]
  buttons().ExpandSelected();
  EXPECT_EQ(items(), (Texts{"c:\\DOS\\[Util]", "c:\\DOS\\Edit.COM", "c:\\Readme.TXT"}));
  EXPECT_EQ(sizeBox(), "120.");
  EXPECT_EQ(ui_.waitCursorDepth(), 0);

  selectRows({0});
  buttons().ExpandSelected();  // one level per click
  EXPECT_EQ(items(), (Texts{"c:\\DOS\\Edit.COM", "c:\\DOS\\Util\\[Deep]", "c:\\DOS\\Util\\a.txt",
                            "c:\\Readme.TXT"}));
  EXPECT_EQ(sizeBox(), "125.");

  buttons().ExpandAll();
  EXPECT_EQ(items(), (Texts{"c:\\DOS\\Edit.COM", "c:\\DOS\\Util\\a.txt",
                            "c:\\DOS\\Util\\Deep\\b.bin", "c:\\Readme.TXT"}));
  EXPECT_EQ(sizeBox(), "132.");
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
}

TEST_F(SelectionCommandsTest, ExpandSelectedWithNothingSelectedChangesNothing) {
  pickDrive("[-c-]");
  click("[DOS]");
  const std::size_t shown = view_.totals.size();
  buttons().ExpandSelected();
  EXPECT_EQ(items(), (Texts{"c:\\[DOS]"}));
  EXPECT_EQ(view_.totals.size(), shown + 1);
  EXPECT_EQ(sizeBox(), "0.");
}

TEST_F(SelectionCommandsTest, ComputeTotalCountsUnexpandedDirectoriesAndCountsUp) {
  pickDrive("[-c-]");
  click("AUTOEXEC.BAT");
  click("[DOS]");
  click("[DotOnly]");
  view_.totals.clear();
  buttons().ComputeTotal();
  // The box shows the total after every item: DOS's whole tree, the dot-file, the file.
  EXPECT_EQ(view_.totals, (Texts{"112.", "113.", "123."}));
  EXPECT_EQ(ui_.waitCursorDepth(), 0);

  // Removing a counted directory subtracts nothing: the total stays above the list.
  selectRows({0});
  buttons().RemoveSelected();
  EXPECT_EQ(items(), (Texts{"c:\\[DotOnly]", "c:\\AUTOEXEC.BAT"}));
  EXPECT_EQ(sizeBox(), "123.");
}

TEST_F(SelectionCommandsTest, RemoveSelectedTakesTheRowsSelectedInTheView) {
  pickDrive("[-c-]");
  click("AUTOEXEC.BAT");
  click("Readme.TXT");
  click("locked.txt");
  click("[TMP]");
  EXPECT_EQ(sizeBox(), "38.");
  selectRows({0, 2});  // AUTOEXEC.BAT and Readme.TXT
  buttons().RemoveSelected();
  EXPECT_EQ(items(), (Texts{"c:\\locked.txt", "c:\\TMP\\"}));
  EXPECT_EQ(sizeBox(), "8.");

  selectRows({});
  buttons().RemoveSelected();
  EXPECT_EQ(items().size(), 2u);

  commands_.restoreMode().ClearAll();  // "Efface tout" in selection mode
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(sizeBox(), "0.");
}

TEST_F(SelectionCommandsTest, RemoveSelectedSubtractsTheLengthAsItIsNow) {
  pickDrive("[-c-]");
  click("AUTOEXEC.BAT");
  dir_.writeFile("c/AUTOEXEC.BAT", std::string(4, 'a'));
  click("Readme.TXT");
  selectRows({0});
  buttons().RemoveSelected();
  EXPECT_EQ(sizeBox(), "26.");
  dir_.writeFile("c/Readme.TXT", std::string(40, 'r'));
  selectRows({0});
  buttons().RemoveSelected();
  EXPECT_EQ(sizeBox(), "4,294,967,282.");  // 26 - 40 wraps
}

}  // namespace
}  // namespace pavek
