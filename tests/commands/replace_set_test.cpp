/*
 * Runs the Backup command against disks that already hold volumes of a set with the same name, and
 * checks when the replace question is asked and what each answer leaves on the disk. A test first
 * puts files on the numbered disks of the shelf and queues the expected prompts with their answers
 * in ui. Only then does it call backup(), which consumes them in order. Afterwards it checks the
 * prompts, the bytes on the disks and lastOutcome(), and some tests also read the set back. The
 * last test needs no disks: it checks how the volume names are joined into the question's text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "engine/older_volumes.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

const std::string kFirstDisk = "Veuillez insérer le premier disk .";

// A volume of an older set: its identifier, then bytes that must survive a refusal.
const Bytes kOlder{0x34, 0x12, 'o', 'l', 'd', ' ', 's', 'e', 't'};

// The volumes argument is the already joined list, such as "pak.001 et pak.002". Only the last
// clause depends on firstDisk: No cancels the backup on the first disk, but asks for another disk
// on a later one.
std::string replaceQuestion(const std::string& volumes, bool firstDisk) {
  return "Le disk du lecteur a: contient déjà un backup nommé pak (" + volumes +
         ").\n\nVoulez-vous le remplacer ? Ses volumes seront effacés de ce disk.\n\nNon : " +
         (firstDisk ? "le backup est annulé, rien n'est écrit." : "insérez un autre disk.");
}

class ReplaceSetTest : public CommandFixture {
 protected:
  void backup() { commands->backup().Backup(); }
};

TEST_F(ReplaceSetTest, TheFirstDiskHoldingASetOfTheNameAsksAndNoWritesNothing) {
  file("a.txt", 500, 1);
  add("c:\\", {"a.txt"});
  shelf->writeFile(1, "pak.001", kOlder);
  shelf->writeFile(1, "PAK.002", kOlder);  // letter case aside
  shelf->writeFile(1, "pak.txt", kOlder);  // no volume name
  view.optionStates.protect = true;        // not asked once the backup is cancelled
  ui.expectDisk(kFirstDisk);
  // The expected list puts PAK.002 before pak.001, as in byte order, where capitals precede small
  // letters.
  ui.expectMessage(replaceQuestion("PAK.002 et pak.001", true), Answer::No);
  backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  // The disk request and the question are the only prompts, so the code that protect calls for was
  // not requested.
  EXPECT_EQ(ui.prompts().size(), 2u);
  EXPECT_EQ(ui.prompts()[1].caption, "Attention");
  EXPECT_EQ(ui.prompts()[1].buttons, Buttons::YesNo);
  EXPECT_EQ(shelf->fileNames(1), (Texts{"PAK.002", "pak.001", "pak.txt"}));
  EXPECT_EQ(shelf->readFile(1, "pak.001"), kOlder);
  EXPECT_EQ(shelf->readFile(1, "PAK.002"), kOlder);
  ASSERT_TRUE(commands->backup().lastOutcome().has_value());
  EXPECT_EQ(commands->backup().lastOutcome()->end, BackupEnd::Cancelled);
  EXPECT_FALSE(commands->backup().lastOutcome()->finished);
}

TEST_F(ReplaceSetTest, YesRemovesTheOlderVolumesOfTheDiskAndWritesTheNewSet) {
  file("a.txt", 500, 1);
  add("c:\\", {"a.txt"});
  shelf->writeFile(1, "pak.001", kOlder);
  shelf->writeFile(1, "pak.002", kOlder);
  shelf->writeFile(1, "other.001", kOlder);  // another name is no concern of this set
  ui.expectDisk(kFirstDisk);
  ui.expectMessage(replaceQuestion("pak.001 et pak.002", true), Answer::Yes);
  backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  // pak.002 of the older set would be taken for this set's last volume.
  EXPECT_EQ(shelf->fileNames(1), (Texts{"other.001", "pak.001"}));
  EXPECT_EQ(shelf->readFile(1, "other.001"), kOlder);
  fs::remove(shelf->diskFolder(1) + "/other.001");  // else the reader asks which set to open
  const ReadBack set = readBack();
  EXPECT_TRUE(set.opened);
  EXPECT_EQ(names(set), (Texts{"a.txt"}));
  EXPECT_EQ(commands->backup().lastOutcome()->end, BackupEnd::Completed);
}

TEST_F(ReplaceSetTest, QuickClearAndADiskWithoutSuchVolumesAskNothing) {
  for (const bool quickClear : {false, true}) {
    SCOPED_TRACE(quickClear ? "quick clear" : "no older set");
    useDisks(16 * 1024);
    list().ClearSelection();
    file("a.txt", 500, 1);
    add("c:\\", {"a.txt"});
    // This pass has a real older volume, so only the quick clear option can account for the
    // missing question. The other pass has nothing but near-miss names.
    if (quickClear) shelf->writeFile(1, "pak.001", kOlder);
    shelf->writeFile(1, "pak.01", kOlder);    // two digits name no volume
    shelf->writeFile(1, "pak.000", kOlder);   // nor does 000
    shelf->writeFile(1, "pak.001x", kOlder);  // nor a longer name
    view.optionStates.quickClear = quickClear;
    ui.expectDisk(kFirstDisk);
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_EQ(messages(), Texts{});
    EXPECT_TRUE(readBack().opened);
  }
}

// Each disk of a spanning backup is looked at when it comes: No asks for another disk, Yes
// replaces what the disk held.
TEST_F(ReplaceSetTest, EveryLaterDiskHoldingSuchVolumesIsAskedAbout) {
  // Three files of 9000 bytes make 27000 bytes, more than one disk of 16384 holds, so the set must
  // go on to disk 2.
  for (int i = 0; i < 3; ++i) file("f" + std::to_string(i) + ".txt", 9000, i);
  for (const Answer answer : {Answer::Yes, Answer::No}) {
    SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
    useDisks(16 * 1024);
    list().ClearSelection();
    add("c:\\", {"f0.txt", "f1.txt", "f2.txt"});
    shelf->writeFile(2, "pak.002", kOlder);
    shelf->writeFile(2, "pak.007", kOlder);
    TestDirectory aside;
    // The prompts of both passes pile up in the same ui, so the count of disk requests below
    // starts from here.
    const std::size_t from = ui.prompts().size();
    ui.expectDisk(kFirstDisk);
    // The user takes that disk away and inserts an empty one.
    ui.expectMessage(replaceQuestion("pak.002 et pak.007", false), answer, [&] {
      // Emptying the folder of disk 2 while the question is open stands for the exchange of disks.
      // The files are moved rather than deleted so that their bytes can be compared afterwards.
      if (answer == Answer::No) {
        for (const auto& e : fs::directory_iterator(shelf->diskFolder(2)))
          fs::rename(e.path(), aside.join(e.path().filename().string()));
      }
    });
    backup();
    EXPECT_TRUE(ui.allExpectationsMet());
    int requestsOfDisk2 = 0;
    for (std::size_t i = from; i < ui.prompts().size(); ++i) {
      if (ui.prompts()[i].kind == Prompt::Kind::Disk && ui.prompts()[i].volume == 2)
        ++requestsOfDisk2;
    }
    // After No, disk 2 is requested a second time; after Yes the backup goes on with the disk
    // already inserted.
    EXPECT_EQ(requestsOfDisk2, answer == Answer::No ? 2 : 1);
    if (answer == Answer::No) {
      EXPECT_EQ(TestDirectory::readFile(aside.join("pak.002")), kOlder);
      EXPECT_EQ(TestDirectory::readFile(aside.join("pak.007")), kOlder);
    }
    // With Yes, pak.007 must go too, although the new set writes no volume of that number.
    EXPECT_EQ(shelf->fileNames(2), (Texts{"pak.002"}));
    const ReadBack set = readBack();
    EXPECT_TRUE(set.opened);
    EXPECT_EQ(names(set), (Texts{"f0.txt", "f1.txt", "f2.txt"}));
    EXPECT_EQ(commands->backup().lastOutcome()->end, BackupEnd::Completed);
  }
}

// Up to four volumes are all named, without their drive path. From five on, three are named and
// the rest counted: five give three names and "2 autres".
TEST(OlderVolumesText, NamesAFewAndCountsTheRest) {
  struct Case {
    std::vector<std::string> volumes;
    std::string text;
  };
  const Case cases[] = {
      {{"a:\\pak.001"}, "pak.001"},
      {{"a:\\pak.001", "a:\\pak.002"}, "pak.001 et pak.002"},
      {{"a:\\p.1", "a:\\p.2", "a:\\p.3", "a:\\p.4"}, "p.1, p.2, p.3 et p.4"},
      {{"a:\\p.1", "a:\\p.2", "a:\\p.3", "a:\\p.4", "a:\\p.5"}, "p.1, p.2, p.3 et 2 autres"},
  };
  for (const Case& c : cases) EXPECT_EQ(olderVolumesText(c.volumes), c.text);
}

}  // namespace
}  // namespace pavek::test
