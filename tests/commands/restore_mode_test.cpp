#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"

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
    if (code) ui.expectInput("Entrez votre code:", *code);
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

}  // namespace
}  // namespace pavek::test
