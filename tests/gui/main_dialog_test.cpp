/*
 * Holds the main dialog to its template and to its behaviour right after construction. One table,
 * kTemplate, gives the identifier, kind, text and place of the controls, and both the layout test
 * and the tab stop test walk it. The other tests cover tab order, sorting, drive entries,
 * selection reports, the Enter key, the menu and the quit question. The fixture installs a scratch
 * drive table before a test builds its dialog, because the dialog fills its drive lists while it
 * is constructed, and puts the former table back afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "mainwindow/list_box.h"
#include "mainwindow/logo_label.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

// The widget class a template row must have become; isKind maps each value to a Qt or dialog
// class.
enum class Kind { Static, Bitmap, Button, Combo, Check, Shade, List, SelectionList, Edit };

// One control as the template describes it. The identifier alone does not name a row: the three
// plain labels and the shaded frame share ControlId::Static, so the text is needed to tell them
// apart.
struct ControlRow {
  ControlId id;
  Kind kind;
  const char* text;  // template text, the accessible name
  // In dialog units, not pixels. DialogUnits::rect converts them before they are compared with a
  // widget's geometry.
  int x, y, w, h;
};

// Dialog template 2000, in template order.
const ControlRow kTemplate[] = {
    {ControlId::Static, Kind::Static, "Taille Sélection", 197, 6, 63, 8},
    {ControlId::Static, Kind::Static, "Répertoires sources", 87, 6, 96, 8},
    {ControlId::Logo, Kind::Bitmap, "Logo", 7, 4, 72, 26},
    {ControlId::LoadSelection, Kind::Button, "Charge select.", 6, 46, 66, 14},
    {ControlId::SaveSelection, Kind::Button, "Sauve select.", 6, 62, 66, 14},
    {ControlId::Static, Kind::Static, "Lecteur selec", 6, 87, 66, 8},
    {ControlId::DriveCombo, Kind::Combo, "DriveCombo", 6, 96, 66, 51},
    {ControlId::ArchiveName, Kind::Button, "Nom archive", 6, 111, 66, 14},
    {ControlId::TreeCheck, Kind::Check, "R/S arbre", 12, 141, 57, 14},
    {ControlId::RecurseCheck, Kind::Check, "Recurs dir", 12, 157, 57, 14},
    {ControlId::FormatCheck, Kind::Check, "Formater rap.", 12, 173, 57, 14},
    {ControlId::CompressCheck, Kind::Check, "Compression", 12, 189, 57, 14},
    {ControlId::ProtectCheck, Kind::Check, "Protèger", 12, 205, 57, 14},
    {ControlId::Static, Kind::Shade, "", 6, 135, 66, 90},
    {ControlId::Backup, Kind::Button, "Backup", 102, 199, 52, 24},
    {ControlId::Restore, Kind::Button, "Restore", 159, 199, 52, 24},
    {ControlId::About, Kind::Button, "A propos", 216, 199, 52, 24},
    {ControlId::Quit, Kind::Button, "Quit", 273, 199, 51, 24},
    {ControlId::ExpandSelected, Kind::Button, "Etendre select.", 262, 186, 61, 10},
    {ControlId::RemoveSelected, Kind::Button, "Efface sélect.", 262, 175, 61, 10},
    {ControlId::ClearAll, Kind::Button, "Efface tout", 197, 175, 64, 10},
    {ControlId::ExpandAll, Kind::Button, "Etendre tout", 197, 186, 64, 10},
    {ControlId::RefreshFiles, Kind::Button, "Rafraichit", 124, 184, 64, 11},
    {ControlId::VolBrow, Kind::List, "VolBrow", 81, 21, 39, 160},
    {ControlId::FileBrow, Kind::List, "FileBrow", 123, 21, 66, 160},
    {ControlId::Selected, Kind::SelectionList, "Selected", 195, 21, 129, 151},
    {ControlId::SizeBox, Kind::Edit, "SizeBox", 279, 5, 49, 10},
    {ControlId::Help, Kind::Button, "?", 77, 199, 21, 24},
    {ControlId::ComputeTotal, Kind::Button, "C", 266, 5, 11, 9},
};

// The casts accept subclasses too, so a kind is met by its class or anything derived from it. A
// null widget matches none of the kinds.
bool isKind(QWidget* widget, Kind kind) {
  switch (kind) {
    case Kind::Static:
      return qobject_cast<QLabel*>(widget) != nullptr;
    case Kind::Bitmap:
      return qobject_cast<LogoLabel*>(widget) != nullptr;
    case Kind::Button:
      return qobject_cast<QPushButton*>(widget) != nullptr;
    case Kind::Combo:
      return qobject_cast<QComboBox*>(widget) != nullptr;
    case Kind::Check:
      return qobject_cast<QCheckBox*>(widget) != nullptr;
    case Kind::Shade:
      // QLabel derives from QFrame, so without the second condition a label would pass for the
      // shaded frame.
      return qobject_cast<QFrame*>(widget) != nullptr && qobject_cast<QLabel*>(widget) == nullptr;
    case Kind::List:
      return qobject_cast<ListBox*>(widget) != nullptr;
    case Kind::SelectionList:
      return qobject_cast<SelectionListBox*>(widget) != nullptr;
    case Kind::Edit:
      return qobject_cast<QLineEdit*>(widget) != nullptr;
  }
  // The switch has no default, so a Kind added without its own case ends here and fails the check.
  return false;
}

// Works on a copy of the text, so removing the marker does not change the button. Widgets that are
// neither labels nor buttons fall back to their accessible name.
QString shownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  // The text as shown, without the mnemonic's marker.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().remove(u'&');
  return widget->accessibleName();
}

// Drives A: and C: under a scratch directory, restored afterwards.
class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before useDrives, which replaces the current table; otherwise TearDown would
    // restore the scratch drives.
    saved_ = DriveTable::current();
    useDrives("c=" + dir_.makeDirectory("c") + ";a=" + dir_.makeDirectory("a"));
  }
  // Googletest runs this even after a fatal failure in the test or in SetUp, so the table does not
  // leak into the next test.
  void TearDown() override { DriveTable::setCurrent(saved_); }

  // Takes the drive text form, letter=folder pairs joined by semicolons, such as
  // "c=/tmp/x/c;a=/tmp/x/a". A fatal check leaves only this function, but as it runs from SetUp,
  // googletest then skips the test body.
  void useDrives(const std::string& text) {
    std::string error;
    std::optional<DriveTable> table = DriveTable::parse(text, &error);
    ASSERT_TRUE(table.has_value()) << error;
    DriveTable::setCurrent(*table);
  }

  test::TestDirectory dir_;
  DriveTable saved_;
  // A member, so it outlives the dialogs, which are local to the test bodies and are built on it.
  test::ScriptedUi ui_;
};

TEST_F(MainDialogTest, EveryTemplateControlByIdKindTextAndPlace) {
  pavekTDLGClient dialog(ui_);
  const DialogUnits& units = dialog.Units();
  QSet<QWidget*> found;
  for (const ControlRow& row : kTemplate) {
    SCOPED_TRACE(row.text);
    // Object names follow the identifier, so the rows with ControlId::Static all look for the same
    // name.
    const QString name = QStringLiteral("ctl%1").arg(toInt(row.id));
    QWidget* widget = nullptr;
    for (QWidget* candidate : dialog.findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
      // The accessible name picks one among widgets of the same object name; the shaded frame is
      // matched by its empty one.
      if (candidate->accessibleName() == QString::fromUtf8(row.text)) widget = candidate;
    }
    ASSERT_NE(widget, nullptr);
    // A set, so two rows that led to the same widget would leave it below 29 at the end.
    found.insert(widget);
    // A shared identifier cannot lead back to one particular widget, so the lookup by identifier
    // is checked for the others only.
    if (row.id != ControlId::Static) {
      EXPECT_EQ(dialog.Control(row.id), widget);
    }
    EXPECT_TRUE(isKind(widget, row.kind));
    // The remaining kinds show no template text of their own; for them the text has already been
    // matched as the accessible name.
    if (row.kind == Kind::Static || row.kind == Kind::Button || row.kind == Kind::Check) {
      EXPECT_EQ(shownText(widget), QString::fromUtf8(row.text));
    }
    const QRect expected = units.rect(row.x, row.y, row.w, row.h);
    if (row.kind == Kind::Combo) {
      // The template's height includes the dropped-down list.
      EXPECT_EQ(widget->pos(), expected.topLeft());
      EXPECT_EQ(widget->width(), expected.width());
      EXPECT_LE(widget->height(), expected.height());
    } else {
      EXPECT_EQ(widget->geometry(), expected);
    }
  }
  // The 29 controls and nothing else (the menu aside).
  int widgets = 0;
  // Counts from the dialog's side. The loop above proves that each row has a widget, and this
  // count proves that no widget lacks a row.
  for (QObject* child : dialog.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && qobject_cast<QMenu*>(widget) == nullptr) ++widgets;
  }
  EXPECT_EQ(found.size(), 29);
  EXPECT_EQ(widgets, 29);
  EXPECT_EQ(dialog.sizeHint(), QSize(units.x(333), units.y(236)));
}

// Reading order: the left column down, the browser, the selection list with its buttons,
// then the bottom row from left to right.
TEST_F(MainDialogTest, TabOrderFollowsTheReadingOrder) {
  pavekTDLGClient dialog(ui_);
  // The drive box and the size box are absent because they are not tab stops, as the next test
  // checks.
  const ControlId order[] = {
      ControlId::LoadSelection, ControlId::SaveSelection,  ControlId::ArchiveName,
      ControlId::TreeCheck,     ControlId::RecurseCheck,   ControlId::FormatCheck,
      ControlId::CompressCheck, ControlId::ProtectCheck,   ControlId::VolBrow,
      ControlId::FileBrow,      ControlId::RefreshFiles,   ControlId::ComputeTotal,
      ControlId::Selected,      ControlId::ClearAll,       ControlId::RemoveSelected,
      ControlId::ExpandAll,     ControlId::ExpandSelected, ControlId::Help,
      ControlId::Backup,        ControlId::Restore,        ControlId::About,
      ControlId::Quit,
  };
  QList<QWidget*> expected;
  for (const ControlId id : order) expected << dialog.Control(id);
  QList<QWidget*> chain;
  // Qt's focus chain is a ring, so the walk can start at the first expected control and stop when
  // it comes round to it.
  QWidget* widget = expected.front();
  do {
    // The ring also passes through the dialog itself and the inner parts of its controls, such as
    // viewports and scroll bars. Only direct children that accept Tab belong to the order being
    // tested.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->parentWidget() == &dialog) {
      chain << widget;
    }
    widget = widget->nextInFocusChain();
  } while (widget != expected.front());
  EXPECT_EQ(chain, expected);
}

TEST_F(MainDialogTest, TabStopsAndListStyles) {
  pavekTDLGClient dialog(ui_);
  for (const ControlRow& row : kTemplate) {
    if (row.id == ControlId::Static) continue;
    SCOPED_TRACE(row.text);
    // The logo, the drive box and the size box are thus expected to refuse Tab.
    const bool tabStop = row.kind == Kind::Button || row.kind == Kind::Check ||
                         row.kind == Kind::List || row.kind == Kind::SelectionList;
    // Tests the Tab bit alone, so a control that takes focus by click but not by Tab counts as no
    // tab stop.
    EXPECT_EQ((dialog.Control(row.id)->focusPolicy() & Qt::TabFocus) != 0, tabStop);
  }
  for (ListBox* list : {dialog.VolBrow(), dialog.FileBrow()}) {
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }
  // Selected shows the selection list, which keeps itself sorted (the sorting tests below).
  EXPECT_EQ(dialog.Selected()->model(), &dialog.SelectionModel());
  EXPECT_EQ(dialog.Selected()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(dialog.VolBrow()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(dialog.FileBrow()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(dialog.Selected()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(dialog.Selected()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(dialog.SizeBox()->isReadOnly());
  EXPECT_EQ(dialog.SizeBox()->maxLength(), 255);
  // The mask leaves out the vertical alignment, which may be anything.
  EXPECT_EQ(dialog.SizeBox()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_FALSE(dialog.DriveCombo()->isEditable());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pavek Dorvel"));
}

TEST_F(MainDialogTest, ListsKeepTheirItemsSorted) {
  pavekTDLGClient dialog(ui_);
  SelectionList& selection = dialog.Commands().selection();
  // Inserted out of order on purpose. The folder goes first because "[" (5B) sorts before the
  // lower-case letters (from 61).
  selection.insertSorted("c:\\zz.txt");
  selection.insertSorted("c:\\[docs]");
  selection.insertSorted("c:\\aa.txt");
  EXPECT_EQ(dialog.Selected()->texts(), (QStringList{"c:\\[docs]", "c:\\aa.txt", "c:\\zz.txt"}));
}

// The lists sort as the system's sorted lists and the selection model do: letter case aside,
// and a text equal but for case goes after those already there.
TEST_F(MainDialogTest, ListsSortIgnoringLetterCase) {
  pavekTDLGClient dialog(ui_);
  // The mix tells the possible rules apart. Plain byte order would put B.txt and A.txt before
  // [Docs], and folding to upper case would put the letters before "[" and "_". Only folding to
  // lower case gives "[" (5B), "_" (5F), "a" (61). For ties, a.txt is inserted before A.txt and
  // [Docs] before [docs], and both pairs must keep that order.
  const char* const texts[] = {"c:\\B.txt", "c:\\a.txt",  "c:\\[Docs]", "c:\\A.txt",
                               "c:\\_x",    "c:\\[docs]", "c:\\Zeta"};
  const QStringList sorted = {"c:\\[Docs]", "c:\\[docs]", "c:\\_x",  "c:\\a.txt",
                              "c:\\A.txt",  "c:\\B.txt",  "c:\\Zeta"};
  for (ListBox* list : {dialog.VolBrow(), dialog.FileBrow()}) {
    // Takes out the drive entries, which would otherwise be sorted in among the texts.
    list->clear();
    for (const char* text : texts) list->addItem(QString::fromUtf8(text));
    EXPECT_EQ(list->texts(), sorted) << list->accessibleName().toStdString();
  }
  // The third list is filled through its model, as the view only shows it; the same expected order
  // proves that both ways of sorting agree.
  for (const char* text : texts) dialog.Commands().selection().insertSorted(text);
  EXPECT_EQ(dialog.Selected()->texts(), sorted) << "Selected";
}

TEST_F(MainDialogTest, InitialStateAfterSetup) {
  pavekTDLGClient dialog(ui_);
  for (QCheckBox* box : {dialog.TreeCheck(), dialog.RecurseCheck(), dialog.FormatCheck(),
                         dialog.CompressCheck(), dialog.ProtectCheck()}) {
    EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
  }
  EXPECT_EQ(dialog.FileBrow()->count(), 0);
  EXPECT_EQ(dialog.Selected()->count(), 0);
  EXPECT_EQ(dialog.SizeBox()->text(), QString());  // the template's "0" does not survive setup
  // Drive a is preselected in this box although the fixture names c first, while the browser list
  // below starts with no drive chosen.
  EXPECT_EQ(dialog.DriveCombo()->currentText(), QStringLiteral("[-a-]"));
  EXPECT_EQ(dialog.VolBrow()->currentRow(), -1);
  EXPECT_TRUE(dialog.VolBrow()->selectedItems().isEmpty());
  EXPECT_EQ(dialog.Selected()->horizontalExtent(), 640);
  const MainCommands& commands = dialog.Commands();
  EXPECT_FALSE(commands.restoreMode().inRestoreMode());
  EXPECT_EQ(commands.selection().SelectionTotal(), 0u);
  EXPECT_EQ(commands.archiveName().text(), "pak");
  // Empty until a drive is chosen, which agrees with the browser list having no current row.
  EXPECT_EQ(commands.browsing().CurrentPath(), "");
  EXPECT_TRUE(commands.restoreMode().catalogue().empty());
  EXPECT_EQ(commands.restoreMode().Restorer(), nullptr);
  // The default button is the one Enter presses from a control that does not use the key, so none
  // of the others tried below may claim it.
  EXPECT_TRUE(dialog.Button(ControlId::About)->isDefault());
  for (ControlId id : {ControlId::Backup, ControlId::Restore, ControlId::Quit,
                       ControlId::LoadSelection, ControlId::Help}) {
    EXPECT_FALSE(dialog.Button(id)->isDefault()) << toInt(id);
  }
}

TEST_F(MainDialogTest, SelectedScrollsOverSixHundredFortyPixels) {
  pavekTDLGClient dialog(ui_);
  // The viewport's width is used below, so the dialog gets its proper size and is laid out before
  // it is measured.
  dialog.resize(dialog.sizeHint());
  dialog.show();
  QCoreApplication::processEvents();
  dialog.Commands().selection().insertSorted("c:\\a.txt");
  // A view may put off its layout after a change in its model; the events are handled first so
  // that the scroll range is up to date.
  QCoreApplication::processEvents();
  const int visible = dialog.Selected()->viewport()->width();
  // A scroll bar's maximum is the part that does not fit: with a viewport 200 pixels wide, 640 -
  // 200 = 440.
  EXPECT_EQ(dialog.Selected()->horizontalScrollBar()->maximum(), 640 - visible);
}

TEST_F(MainDialogTest, DriveEntriesComeFromThePavekDrivesFixture) {
  // The letters are given in the order they are written to the variable; the entries are the
  // sorted order both lists must show.
  struct Case {
    std::vector<std::string> letters;
    QStringList entries;
    QString comboShows;
  };
  const std::vector<Case> cases = {
      {{"q", "c", "a"}, {"[-a-]", "[-c-]", "[-q-]"}, "[-a-]"},
      // Without a drive A: nothing is selected in the drive box.
      {{"d", "c"}, {"[-c-]", "[-d-]"}, ""},
  };
  const char* previous = std::getenv("PAVEK_DRIVES");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string saved = previous != nullptr ? previous : "";
  int n = 0;
  for (const Case& c : cases) {
    std::string text;
    // Numbers the folders per case, so drive c is case1_c in the first case and case2_c in the
    // second.
    ++n;
    for (const std::string& letter : c.letters) {
      if (!text.empty()) text += ";";
      text += letter + "=" + dir_.makeDirectory("case" + std::to_string(n) + "_" + letter);
    }
    ::setenv("PAVEK_DRIVES", text.c_str(), 1);
    std::string error;
    // The table has to be current before the dialog below is built, as its lists are read from it
    // then. The fixture's TearDown puts the former table back; only the variable is restored here.
    DriveTable::setCurrent(DriveTable::fromEnvironment(&error));
    EXPECT_EQ(error, "");
    pavekTDLGClient dialog(ui_);
    EXPECT_EQ(dialog.VolBrow()->texts(), c.entries);
    QStringList combo;
    // The box has no call that returns its texts as a list, so they are gathered one by one for
    // the comparison.
    for (int i = 0; i < dialog.DriveCombo()->count(); ++i)
      combo << dialog.DriveCombo()->itemText(i);
    EXPECT_EQ(combo, c.entries);
    EXPECT_EQ(dialog.DriveCombo()->currentText(), c.comboShows);
    EXPECT_TRUE(dialog.VolBrow()->selectedItems().isEmpty());
  }
  // An unset variable is removed again rather than set to an empty text, which getenv would report
  // as present.
  if (previous != nullptr) {
    ::setenv("PAVEK_DRIVES", saved.c_str(), 1);
  } else {
    ::unsetenv("PAVEK_DRIVES");
  }
}

TEST_F(MainDialogTest, ListsReportOnlyTheUsersSelectionChanges) {
  pavekTDLGClient dialog(ui_);
  dialog.resize(dialog.sizeHint());
  dialog.show();
  QCoreApplication::processEvents();
  // Counts over the whole test, so each expected number includes the reports before it.
  QSignalSpy spy(dialog.VolBrow(), &ListBox::selectionChangedByUser);
  // Row 1 is chosen so that the click on row 0 below is a real change of selection.
  dialog.VolBrow()->setCurrentRow(1);  // the program's change: no report
  EXPECT_EQ(spy.count(), 0);
  const QRect first = dialog.VolBrow()->visualItemRect(dialog.VolBrow()->item(0));
  QTest::mouseClick(dialog.VolBrow()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(spy.count(), 1);
  // Clicking the selected drive again reports again (the drive's root is listed anew).
  QTest::mouseClick(dialog.VolBrow()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(spy.count(), 2);
  // The last click left row 0 current, so Down moves to row 1; a move by key is the user's change
  // as much as a click is.
  QTest::keyClick(dialog.VolBrow(), Qt::Key_Down);
  EXPECT_EQ(spy.count(), 3);
  EXPECT_EQ(dialog.VolBrow()->currentRow(), 1);
  QTest::mouseClick(dialog.VolBrow()->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
  EXPECT_EQ(spy.count(), 3);  // below the items
}

TEST_F(MainDialogTest, EnterOnAControlThatDoesNotTakeItPressesAPropos) {
  pavekTDLGClient dialog(ui_);
  dialog.show();
  QCoreApplication::processEvents();
  QSignalSpy about(dialog.Button(ControlId::About), &QPushButton::clicked);
  dialog.ProtectCheck()->setFocus();
  // A check box leaves Return unhandled, so the key goes on to the dialog, which presses its
  // default button. The box must not be toggled on the way.
  QTest::keyClick(dialog.ProtectCheck(), Qt::Key_Return);
  EXPECT_EQ(about.count(), 1);
  EXPECT_FALSE(dialog.ProtectCheck()->isChecked());
  // Esc never closes the dialog: it lives as long as the frame.
  QTest::keyClick(dialog.ProtectCheck(), Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MainDialogTest, MenuThreeHundredInMenuOrder) {
  pavekTDLGClient dialog(ui_);
  ASSERT_NE(dialog.Menu(), nullptr);
  EXPECT_EQ(dialog.Menu()->title(), QStringLiteral("&Gest. Fichier"));
  const std::vector<std::pair<MenuCommandId, QString>> expected = {
      {MenuCommandId::EraseFiles, "&Efface fichier(s)."},
      {MenuCommandId::MoveFiles, "&Déplace fichier(s)."},
      {MenuCommandId::CopyFiles, "&Copie fichier(s)."},
      {MenuCommandId::RenameFiles, "&Renommer fichier(s)"},
      {MenuCommandId::NewDirectory, "&Nouveau répertoire."},
      {MenuCommandId::ShowAttributes, "&Voir attributs."},
  };
  const QList<QAction*> actions = dialog.Menu()->actions();
  // Fatal, since the loop below indexes both lists by the same number.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->text(), expected[i].second);
    // The action carries its command number as data, so the number, the text and the lookup by
    // identifier must all lead to the same action.
    EXPECT_EQ(action->data().toInt(), toInt(expected[i].first));
    EXPECT_EQ(dialog.MenuCommand(expected[i].first), action);
  }
}

// Runs the event loop until the program's quit request or, failing one, a time limit.
int runLoopClicking(QPushButton* button) {
  // Both timers are local, so one that has not fired is destroyed on return and cannot end the
  // loop of a later test.
  QTimer click;
  click.setSingleShot(true);
  QObject::connect(&click, &QTimer::timeout, button, [button] { button->click(); });
  QTimer limit;
  limit.setSingleShot(true);
  // A normal quit returns 0, so 42 can only mean that the time ran out with no quit request.
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(42); });
  // A zero timer fires once the loop runs. The click has to happen inside it, because a quit asked
  // for before exec would have no effect.
  click.start(0);
  limit.start(300);
  return QCoreApplication::exec();
}

TEST_F(MainDialogTest, QuitAnsweredNoLeavesEverythingAsItWas) {
  pavekTDLGClient dialog(ui_);
  dialog.show();
  // The answer is laid down before the loop starts, since the question is asked while the click is
  // being handled.
  ui_.expectMessage("Voulez-vous vraiment quitter l'application ?", Answer::No);
  EXPECT_EQ(runLoopClicking(dialog.Button(ControlId::Quit)), 42);
  // Fatal, so that the first prompt is not read from an empty list.
  ASSERT_EQ(ui_.prompts().size(), 1u);
  EXPECT_EQ(ui_.prompts()[0].caption, "Attention");
  EXPECT_EQ(ui_.prompts()[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui_.prompts()[0].icon, Icon::Stop);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(ui_.allExpectationsMet());
}

TEST_F(MainDialogTest, QuitAnsweredYesEndsTheLoopAfterOneQuestion) {
  pavekTDLGClient dialog(ui_);
  dialog.show();
  ui_.expectMessage("Voulez-vous vraiment quitter l'application ?", Answer::Yes);
  // Zero shows that the loop ended by the quit request and not by the time limit, which returns
  // 42.
  EXPECT_EQ(runLoopClicking(dialog.Button(ControlId::Quit)), 0);
  // Closing the window as part of quitting must not ask again; a second question would be recorded
  // here as a second prompt.
  EXPECT_EQ(ui_.prompts().size(), 1u);
  EXPECT_TRUE(ui_.allExpectationsMet());
}

}  // namespace
}  // namespace pavek
