/*
 * Runs BackupRun over lists of items on one roomy disk and checks how the run ends (completed,
 * declined or stopped), which items it reports as not accessible and what it asks the user. The
 * fixture prepares two readable files and a FIFO that cannot be stored, and each list gets a fresh
 * BackupRun. What was written is judged from the last volume's bytes. Prompts are scripted
 * beforehand, since their answers are needed while the run works.
 */
#include <sys/stat.h>

#include <algorithm>

#include "archive_fixture.h"
#include "engine/backup_run.h"

namespace pavek::test {
namespace {

class BackupRunTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    useDisks(1 << 20);
    pa = file("a.bin", pattern(300, 1));
    pb = file("b.bin", pattern(400, 2));
    ASSERT_EQ(::mkfifo(source.join("pipe").c_str(), 0644), 0);  // a status, but no file to read
  }

  BackupOutcome run(const std::vector<std::string>& items) {
    BackupRun backup(ui, {.basePath = "a:\\pak.", .driveLetter = 'a'});
    backup.setRepaint([this] { ++repaints; });
    return backup.run(items);
  }

  // The entry count of the end record, and whether a name is in the last volume.
  std::uint32_t entryCount() const {
    const auto v = volumes();
    // The count is the 32-bit number 8 bytes before the end of the last volume; without volumes
    // there is nothing to read and the answer is 0.
    return v.empty() ? 0 : get32(v.back(), v.back().size() - 8);
  }
  // Looks for the name's bytes anywhere in the last volume rather than parsing the catalogue; with
  // no volume the answer is false.
  bool stored(const std::string& name) const {
    const auto v = volumes();
    return !v.empty() && std::search(v.back().begin(), v.back().end(), name.begin(), name.end()) !=
                             v.back().end();
  }

  std::string pa, pb;
  int repaints = 0;
};

// The question shows the item by its name alone, while the outcome and the closing list carry the
// full path with its drive.
const char kSkipQuestion[] =
    "Impossible d'accèder au fichier:\npipe\n\nVoulez-vous passer au fichier suivant ?";

TEST_F(BackupRunTest, EveryItemWrittenAndTheSetFinished) {
  source.makeDirectory("empty");
  const auto outcome = run({pa, "c:\\empty\\", pb});
  EXPECT_EQ(outcome.end, BackupEnd::Completed);
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.notAccessible.empty());
  // Three items but two entries: the empty directory adds none, and is not reported as
  // inaccessible either.
  EXPECT_EQ(entryCount(), 2u);
  EXPECT_EQ(repaints, 4);  // before each item and before finishing
  // The file gauge counts the items given.
  const auto& log = ui.progressLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "gauge 90 range 0..3"), log.end());
  EXPECT_TRUE(ui.allExpectationsMet());
}

// Yes goes on to b.bin and ends with two entries; No ends the run after a.bin, yet the set is
// still finished and its entry can be counted.
TEST_F(BackupRunTest, AnUnreadableItemAsksWhetherToGoOn) {
  struct Case {
    Answer answer;
    BackupEnd end;
    std::uint32_t entries;
  };
  for (const Case c :
       {Case{Answer::Yes, BackupEnd::Completed, 2}, Case{Answer::No, BackupEnd::Declined, 1}}) {
    SCOPED_TRACE(c.answer == Answer::Yes ? "yes" : "no");
    ui.expectMessage(kSkipQuestion, c.answer);
    const auto outcome = run({pa, "c:\\pipe", pb});
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.notAccessible, std::vector<std::string>{"c:\\pipe"});
    EXPECT_EQ(entryCount(), c.entries);
    EXPECT_EQ(stored("b.bin"), c.answer == Answer::Yes);
    ASSERT_FALSE(ui.prompts().empty());
    const Prompt& question = ui.prompts().back();
    EXPECT_EQ(question.caption, "Erreur !!!");
    EXPECT_EQ(question.buttons, Buttons::YesAllNo);
    EXPECT_EQ(question.icon, Icon::Warning);
    EXPECT_TRUE(ui.allExpectationsMet());
  }
}

// The All given to the first question covers pipe2 and pipe3, and the closing list names all
// three, including the one asked about. After a plain Yes, as in the test above, no list follows.
TEST_F(BackupRunTest, YesToAllPassesOverLaterItemsWithoutAskingAndListsThemAtTheEnd) {
  ASSERT_EQ(::mkfifo(source.join("pipe2").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(source.join("pipe3").c_str(), 0644), 0);
  ui.expectMessage(kSkipQuestion, Answer::All);
  ui.expectMessage("3 fichiers n'ont pas été sauvegardés :\nc:\\pipe\nc:\\pipe2\nc:\\pipe3");
  const auto outcome = run({pa, "c:\\pipe", "c:\\pipe2", pb, "c:\\pipe3"});
  EXPECT_EQ(outcome.end, BackupEnd::Completed);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.notAccessible,
            (std::vector<std::string>{"c:\\pipe", "c:\\pipe2", "c:\\pipe3"}));
  EXPECT_EQ(entryCount(), 2u);
  EXPECT_TRUE(stored("b.bin"));
  EXPECT_EQ(ui.prompts().size(), 2u);  // one question, one list
  EXPECT_EQ(ui.prompts().back().caption, "Backup");
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST(BackupRunSkippedList, NamesOneOrManyAndCutsALongList) {
  EXPECT_EQ(BackupRun::skippedList({"c:\\a"}), "Ce fichier n'a pas été sauvegardé :\nc:\\a");
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("c:\\f" + std::to_string(i));
  const std::string text = BackupRun::skippedList(many);
  // Of 25 names the 20 from f0 to f19 are listed and the remaining 5 only counted.
  EXPECT_EQ(text.rfind("25 fichiers n'ont pas été sauvegardés :\nc:\\f0\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nc:\\f19\n... et 5 autres."), std::string::npos) << text;
  EXPECT_EQ(text.find("f20"), std::string::npos) << text;
  // A long path keeps its drive and its end, whole characters only.
  const std::string deep = "c:\\" + std::string(70, 'd') + "\\\xc3\xa9t\xc3\xa9.txt";
  EXPECT_EQ(BackupRun::skippedList({deep}), "Ce fichier n'a pas été sauvegardé :\nc:\\..." +
                                                std::string(48, 'd') + "\\\xc3\xa9t\xc3\xa9.txt");
  // This 84-byte path keeps 28 accents: 6 bytes up to the dots, 56 of accents and the x make 63. A
  // 29th two-byte accent would make 65, past the 64 that the shortened path above comes to.
  std::string accents = "c:\\";
  for (int i = 0; i < 40; ++i) accents += "\xc3\xa9";
  std::string kept;
  for (int i = 0; i < 28; ++i) kept += "\xc3\xa9";
  EXPECT_EQ(BackupRun::skippedList({accents + "x"}),
            "Ce fichier n'a pas été sauvegardé :\nc:\\..." + kept + "x");
  // Exactly one more than the list holds is shown whole rather than as "... et 1 autres."
  many.resize(BackupRun::kListedSkips + 1);
  EXPECT_NE(BackupRun::skippedList(many).find("\nc:\\f20"), std::string::npos);
}

TEST_F(BackupRunTest, AStopEndsTheLoopAndTheSetKeepsWhatWasWritten) {
  // An item without a status (an unexpanded directory item names no file) stops the backup.
  ui.expectMessage("Backup interrompu");
  const auto outcome = run({pa, "c:\\[dir]", pb});
  EXPECT_EQ(outcome.end, BackupEnd::Stopped);
  // Stopped and finished together: the loop ends at the item without a status, but the set is
  // closed with a.bin in it.
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(entryCount(), 1u);
  EXPECT_TRUE(stored("a.bin"));
  EXPECT_FALSE(stored("b.bin"));
  const Prompt& box = ui.prompts().back();
  EXPECT_EQ(box.caption, "Erreur !!!");
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.icon, Icon::Warning);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(BackupRunTest, AStopRequestDuringAnItemEndsWithTheSameMessage) {
  ui.expectMessage("Backup interrompu");
  // The stop is requested from within the pump once its count has passed 3, so it arrives while
  // the run is under way. How many entries were written by then is not checked.
  ui.onPump([this] {
    if (ui.pumpCount() > 3) ui.requestStop();
  });
  const auto outcome = run({pa, pb, pa});
  EXPECT_EQ(outcome.end, BackupEnd::Stopped);
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(ui.allExpectationsMet());
}

}  // namespace
}  // namespace pavek::test
