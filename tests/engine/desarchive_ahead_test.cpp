#include <filesystem>
#include <string>
#include <vector>

#include "desarchive_fixture.h"
#include "file_size_limit.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using DesarchiveAhead = DesarchiveFixture;

std::string damagedText(const std::string& name) {
  return "Le fichier " + name + " est endommagé, il n'est pas restauré.";
}

// A stream of the table of "abc" (a=00, b=01, c=10, end=11), then `codes` bytes of 00 (four
// a's each), then the end code: 4 * codes bytes of 'a'.
Bytes runOfA(std::size_t codes) {
  Bytes stream(kAbcCompressed.begin(), kAbcCompressed.end() - 1);
  stream.insert(stream.end(), codes, 0x00);
  stream.push_back(0xC0);
  return stream;
}

// The CRC-32 check values of "123456789" and "abc".
const std::string kCrcOfDigits = "CRC32=cbf43926";
const std::string kCrcOfAbc = "CRC32=352441c2";

// Good entries among damaged ones over three disks: a compressed form split across the first
// two, an entry on a disk the set does not have, the last one on disk 3.
HandSet mixedSet() {
  HandSet set(0x6161, 3);
  set.entry("abc.txt", set.place(1, kAbcCompressed, 1), sized(3), kCrcOfAbc);
  set.entry("digits.txt", set.place(1, bytesOf("123456789")), kWritableFile, kCrcOfDigits);
  set.entry("badcrc.txt", set.place(1, bytesOf("123456780")), kWritableFile, kCrcOfDigits);
  set.entry("short.txt", set.place(1, kAbcCompressed, 1), sized(4));
  set.entry("cut.txt", set.place(1, Bytes(kAbcCompressed.begin(), kAbcCompressed.begin() + 3), 1),
            sized(3));
  set.entry("dir\\split.txt", set.split(1, runOfA(3000), 2048, 1), sized(12000));
  set.entry("after.txt", set.place(2, runOfA(100), 1), sized(400));
  set.entry("far.bin", Where{7, 2, 5, 0});
  set.entry("last.txt", set.place(3, bytesOf("last")));
  set.finish(3);
  return set;
}

struct Pass {
  std::vector<ExtractResult> results;
  std::vector<EntryFailure> failures;
  std::vector<std::string> prompts;  // kind and text, in order
  std::vector<std::string> progress;
};

}  // namespace

// With workers expanding the next forms while the ones before are written, every message,
// disk request, result and progress step comes as it does with none, for a restore and for
// a test: the damaged entries are told at their turns, the split one asks for disk 2 when it
// is reached, and the files come back the same.
TEST_F(DesarchiveAhead, MessagesResultsAndProgressComeInTheSameOrderAsWithoutWorkers) {
  install(mixedSet());
  std::vector<Pass> runs;
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    fs::remove_all(place.join("dest"));
    fs::create_directories(place.join("dest"));
    ScriptedUi local;
    local.logProgressFacts(true);
    shelf->attach(local);
    // Each damaged entry is told at its turn, in the restore and in the test.
    for (int pass = 0; pass < 2; ++pass) {
      for (const char* name : {"badcrc.txt", "short.txt", "cut.txt", "far.bin"}) {
        local.expectMessage(damagedText(name));
      }
    }
    Pass run;
    {
      Desarchive reader(local, 'a');
      const auto entries = readAll(reader);
      ASSERT_EQ(entries.size(), 9u);
      reader.setRestoreOptions({.threads = threads});
      std::vector<PlannedForm> plan;
      for (const auto& e : entries) {
        plan.push_back({e.locator, static_cast<std::uint64_t>(e.status.st_size)});
      }
      reader.ShowProgress();
      reader.planAhead(plan, false);
      for (const auto& e : entries) {
        run.results.push_back(
            reader.ExtractEntry(e.locator, e.name, "c:\\dest\\", 1, &e.status, &e.extra));
        run.failures.push_back(reader.LastFailure());
      }
      reader.planAhead(plan, true);
      for (const auto& e : entries) {
        run.results.push_back(reader.TestEntry(e.locator, e.name, &e.status, &e.extra));
        run.failures.push_back(reader.LastFailure());
      }
    }
    for (const auto& p : local.prompts()) {
      run.prompts.push_back(std::to_string(static_cast<int>(p.kind)) + " " + p.text);
    }
    run.progress = local.progressLog();
    EXPECT_TRUE(local.allExpectationsMet());
    EXPECT_EQ(restored("abc.txt"), bytesOf("abc"));
    EXPECT_EQ(restored("digits.txt"), bytesOf("123456789"));
    EXPECT_TRUE(restored("dir/split.txt") == Bytes(12000, 'a'));
    EXPECT_EQ(restored("after.txt"), Bytes(400, 'a'));
    EXPECT_EQ(restored("last.txt"), bytesOf("last"));
    for (const char* gone : {"badcrc.txt", "short.txt", "cut.txt", "far.bin"}) {
      EXPECT_FALSE(present(gone)) << gone;
    }
    std::vector<std::string> beside;
    for (const auto& e : fs::recursive_directory_iterator(place.join("dest"))) {
      if (e.path().filename().string().rfind(".pavek-", 0) == 0) beside.push_back(e.path());
    }
    EXPECT_TRUE(beside.empty());
    runs.push_back(std::move(run));
  }
  ASSERT_EQ(runs.size(), 2u);
  const auto D = ExtractResult::Done;
  const auto N = ExtractResult::NotCreatable;
  const std::vector<ExtractResult> once{D, D, N, N, N, D, D, N, D};
  std::vector<ExtractResult> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(runs[0].results, twice);
  EXPECT_EQ(runs[1].results, runs[0].results);
  EXPECT_EQ(runs[1].failures, runs[0].failures);
  EXPECT_EQ(runs[1].prompts, runs[0].prompts);
  EXPECT_EQ(runs[1].progress, runs[0].progress);
  // Each damaged entry is told once in the restore and once in the test, at its turn.
  std::vector<std::string> told;
  for (const auto& p : runs[1].prompts) {
    if (p.find("endommagé") != std::string::npos) told.push_back(p.substr(2));
  }
  const std::vector<std::string> damaged{damagedText("badcrc.txt"), damagedText("short.txt"),
                                         damagedText("cut.txt"), damagedText("far.bin")};
  std::vector<std::string> both = damaged;
  both.insert(both.end(), damaged.begin(), damaged.end());
  EXPECT_EQ(told, both);
}

// A stop between two entries leaves the forms read ahead unused: the next entries are not
// restored, nothing is left beside them, and the reader ends with its workers.
TEST_F(DesarchiveAhead, AStopBetweenEntriesRestoresNothingMore) {
  HandSet set;
  for (int i = 0; i < 40; ++i) {
    set.entry("f" + std::to_string(i) + ".txt", set.place(1, runOfA(500), 1), sized(2000));
  }
  set.finish(1);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.setRestoreOptions({.threads = 4});
  std::vector<PlannedForm> plan;
  for (const auto& e : entries) plan.push_back({e.locator, 2000});
  reader.ShowProgress();
  reader.planAhead(plan, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(extract(reader, entries[static_cast<std::size_t>(i)]), ExtractResult::Done);
  }
  ui.requestStop();
  for (std::size_t i = 3; i < entries.size(); ++i) {
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::Stopped);
  }
  EXPECT_EQ(restored("f2.txt"), Bytes(2000, 'a'));
  EXPECT_FALSE(present("f3.txt"));
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(place.join("dest"))) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3u);
}

// The bytes of an entry (the attribute record is read so) are had in memory only: no room to
// write anything is no matter, and a damaged entry gives none and is told.
TEST_F(DesarchiveAhead, TheBytesOfAnEntryNeedNoRoomToWrite) {
  HandSet set;
  set.entry("record.bin", set.place(1, runOfA(100), 1), sized(400));
  set.entry("raw.bin", set.place(1, bytesOf("123456789")), kWritableFile, kCrcOfDigits);
  set.entry("short.bin", set.place(1, kAbcCompressed, 1), sized(4));
  set.finish(1);
  install(set);
  ui.expectMessage(damagedText("short.bin"));
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 3u);
  FileSizeLimit limit(2);
  EXPECT_EQ(reader.ReadEntryBytes(entries[0]), std::optional<Bytes>(Bytes(400, 'a')));
  EXPECT_EQ(reader.ReadEntryBytes(entries[1]), std::optional<Bytes>(bytesOf("123456789")));
  EXPECT_EQ(reader.ReadEntryBytes(entries[2]), std::nullopt);
  EXPECT_EQ(reader.LastFailure(), EntryFailure::Damaged);
  EXPECT_TRUE(ui.allExpectationsMet());
}

}  // namespace pavek::test
