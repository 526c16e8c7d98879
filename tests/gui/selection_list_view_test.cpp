#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

#include "commands/help_services.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "one_drive_fixture.h"

namespace pavek {
namespace {

// The list box Selected as a view of the selection list: every change of the list shows at
// once, with no second copy that could drift.
class SelectionListViewTest : public test::OneDriveFixture {
 protected:
  // The rows as a model that keeps its own map of them sees them: it hears of every change
  // only through the signals, as a view does.
  QStringList seenTexts() {
    QStringList out;
    for (int row = 0; row < proxy_.rowCount(); ++row) out << proxy_.index(row, 0).data().toString();
    return out;
  }
  void expectSeen(const QStringList& texts) {
    EXPECT_EQ(dialog_.Selected()->texts(), texts);
    EXPECT_EQ(seenTexts(), texts);
  }

  void selectRows(const std::vector<int>& rows) {
    QItemSelectionModel* model = dialog_.Selected()->selectionModel();
    model->clearSelection();
    for (int row : rows) {
      model->select(dialog_.SelectionModel().index(row), QItemSelectionModel::Select);
    }
  }

  pavekTDLGClient dialog_{ui_};
  SelectionList& list_ = dialog_.Commands().selection();
  // Checks every signal of the model against its rows as they change; a fault ends the run.
  QAbstractItemModelTester modelTester_{&dialog_.SelectionModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};
  QSortFilterProxyModel proxy_;
};

TEST_F(SelectionListViewTest, SingleChangesShowAtOnce) {
  proxy_.setSourceModel(&dialog_.SelectionModel());
  expectSeen({});
  dialog_.show();
  list_.insertSorted("c:\\b.txt");
  list_.insertSorted("c:\\a.txt");
  list_.append("c:\\0.txt");
  expectSeen({"c:\\a.txt", "c:\\b.txt", "c:\\0.txt"});
  list_.removeAt(1);
  expectSeen({"c:\\a.txt", "c:\\0.txt"});
  list_.removeAllEqual("c:\\a.txt");
  expectSeen({"c:\\0.txt"});
  list_.ClearSelection();
  expectSeen({});
  EXPECT_EQ(dialog_.SizeBox()->text(), QStringLiteral("0."));
}

// After a long operation the list box shows the list's lines and selection flags again: what
// stayed selected is still selected, what the operation brought is not.
TEST_F(SelectionListViewTest, ALongOperationKeepsTheSelectionTheListKept) {
  dir_.writeFile("c/docs/one.txt", "1");
  dir_.writeFile("c/docs/sub/two.txt", "22");
  dir_.writeFile("c/b.txt", "bbbb");
  proxy_.setSourceModel(&dialog_.SelectionModel());
  expectSeen({});
  dialog_.show();
  list_.AddEntry("c:\\", "[docs]");
  list_.AddEntry("c:\\", "b.txt");
  ASSERT_EQ(dialog_.Selected()->texts(), (QStringList{"c:\\[docs]", "c:\\b.txt"}));
  selectRows({0, 1});
  EXPECT_EQ(dialog_.selectedRows(), (std::vector<std::size_t>{0, 1}));
  dialog_.Commands().selectionCommands().takeViewSelection();
  list_.ExpandSelected();
  expectSeen({"c:\\b.txt", "c:\\docs\\[sub]", "c:\\docs\\one.txt"});
  EXPECT_EQ(dialog_.selectedRows(), std::vector<std::size_t>{0});
  EXPECT_EQ(dialog_.SizeBox()->text(), QStringLiteral("5."));

  selectRows({0, 2});
  dialog_.Commands().selectionCommands().takeViewSelection();
  list_.RemoveSelected();
  expectSeen({"c:\\docs\\[sub]"});
  EXPECT_TRUE(dialog_.selectedRows().empty());
  EXPECT_EQ(dialog_.SizeBox()->text(), QStringLiteral("0."));
}

TEST_F(SelectionListViewTest, BusyDisablesEveryControlAndTheMenu) {
  dialog_.setBusy(true);
  int controls = 0;
  for (QWidget* control : dialog_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == dialog_.Menu()) continue;
    ++controls;
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_EQ(controls, 29);
  EXPECT_FALSE(dialog_.Menu()->isEnabled());
  EXPECT_FALSE(dialog_.Menu()->menuAction()->isEnabled());
  dialog_.setBusy(false);
  for (QWidget* control : dialog_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_TRUE(dialog_.Menu()->menuAction()->isEnabled());
}

TEST_F(SelectionListViewTest, OptionsAreTheCheckBoxesAsTheyStandNow) {
  EXPECT_FALSE(dialog_.options().tree || dialog_.options().recurse ||
               dialog_.options().quickClear || dialog_.options().compress ||
               dialog_.options().protect);
  dialog_.TreeCheck()->click();
  dialog_.ProtectCheck()->click();
  const OptionStates states = dialog_.options();
  EXPECT_TRUE(states.tree);
  EXPECT_FALSE(states.recurse);
  EXPECT_FALSE(states.quickClear);
  EXPECT_FALSE(states.compress);
  EXPECT_TRUE(states.protect);
  EXPECT_EQ(dialog_.driveComboText(), "");  // no drive A in this table
}

class RecordingHelp : public HelpServices {
 public:
  void contents() override { calls.push_back("contents"); }
  void topic(int context) override { calls.push_back("topic " + std::to_string(context)); }
  void about() override { calls.push_back("about"); }
  std::vector<std::string> calls;
};

TEST_F(SelectionListViewTest, HelpButtonsReachTheShellsHelpServices) {
  RecordingHelp help;
  dialog_.Button(ControlId::About)->click();  // none given yet: nothing
  dialog_.setHelpServices(&help);
  dialog_.Button(ControlId::Help)->click();
  dialog_.Button(ControlId::About)->click();
  EXPECT_EQ(help.calls, (std::vector<std::string>{"contents", "about"}));
}

}  // namespace
}  // namespace pavek
