/*
 * Backs up a folder that holds one unreadable file and one unreadable directory, and plays each
 * answer to the questions that follow. run() builds the common frame: it switches to an ordinary
 * user, takes the permissions away, selects the folder and expects the disk request. Each test's
 * body then adds its own expected messages, in the order they appear, and starts the backup.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "command_fixture.h"
#include "ordinary_user.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

const std::string kFirstDisk = "Veuillez insérer le premier disk .";
const std::string kClosed =
    "Impossible de lire le répertoire:\nclosed : accès refusé\n\nVoulez-vous passer au fichier "
    "suivant ?";
const std::string kLocked =
    "Impossible d'accèder au fichier:\nlocked.txt : accès refusé\n\nVoulez-vous passer au "
    "fichier suivant ?";

// What the expansion could not read asks the skip question before anything is written: Yes
// goes on, "Oui à tout" asks no more and names them at the end, No writes nothing.
class UnreadableBackupTest : public CommandFixture {
 protected:
  void SetUp() override {
    file("docs/a.txt", 300, 1);
    file("docs/locked.txt", 300, 2);
    file("docs/closed/x.txt", 300, 3);
    file("docs/z.txt", 300, 4);
  }
  void run(const std::function<void()>& body) {
    const std::string shelfBase = fs::path(shelf->driveRoot()).parent_path().string();
    // Permission bits do not hold root back, so under root both items would be readable and no
    // question would come.
    asOrdinaryUser({source.path(), restored.path(), shelfBase}, [&] {
      ::chmod(source.join("docs/locked.txt").c_str(), 0);
      ::chmod(source.join("docs/closed").c_str(), 0);
      add("c:\\", {"[docs]"});
      view.optionStates.recurse = true;
      ui.expectDisk(kFirstDisk);
      // A failing ASSERT in body leaves only that lambda, so the directory is opened again even
      // then. It needs this to be emptied afterwards; locked.txt does not, since deleting a file
      // takes rights on its directory.
      body();
      ::chmod(source.join("docs/closed").c_str(), 0755);
      EXPECT_TRUE(ui.allExpectationsMet());
    });
  }
};

TEST_F(UnreadableBackupTest, YesGoesOnWithTheRest) {
  run([&] {
    ui.expectMessage(kClosed, Answer::Yes).expectMessage(kLocked, Answer::Yes);
    commands->backup().Backup();
    // Prompt 0 is the disk request that run() expects, so the question about closed is at 1.
    EXPECT_EQ(ui.prompts()[1].caption, "Erreur !!!");
    EXPECT_EQ(ui.prompts()[1].buttons, Buttons::YesAllNo);
    EXPECT_EQ(names(readBack()), (Texts{"a.txt", "z.txt"}));
    const auto& outcome = commands->backup().lastOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->end, BackupEnd::Completed);
    EXPECT_EQ(outcome->notAccessible, (Texts{"c:\\docs\\closed (répertoire) : accès refusé",
                                             "c:\\docs\\locked.txt : accès refusé"}));
  });
}

TEST_F(UnreadableBackupTest, YesToAllAsksOnceAndNamesThemAtTheEnd) {
  run([&] {
    ui.expectMessage(kClosed, Answer::All);
    ui.expectMessage(
        "2 fichiers n'ont pas été sauvegardés :\nc:\\docs\\closed (répertoire) : accès "
        "refusé\nc:\\docs\\locked.txt : accès refusé");
    commands->backup().Backup();
    EXPECT_EQ(names(readBack()), (Texts{"a.txt", "z.txt"}));
  });
}

TEST_F(UnreadableBackupTest, NoWritesNothing) {
  run([&] {
    ui.expectMessage(kClosed, Answer::No);
    commands->backup().Backup();
    EXPECT_TRUE(shelf->fileNames(1).empty());
    const auto& outcome = commands->backup().lastOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->end, BackupEnd::Declined);
    EXPECT_FALSE(outcome->finished);
  });
}

}  // namespace
}  // namespace pavek::test
