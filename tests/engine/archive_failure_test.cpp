#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "archive_fixture.h"
#include "engine/archive.h"
#include "file_size_limit.h"
#include "platform/durability.h"

namespace pavek::test {
namespace {

using ArchiveFailure = ArchiveFixture;

Bytes endRecord(const Where& catalogue, const Bytes& status, std::uint32_t count) {
  Bytes r{0, 0};
  const Bytes l = locatorBytes(catalogue);
  r.insert(r.end(), l.begin(), l.end());
  r.insert(r.end(), status.begin(), status.end());
  put16(r, 53);
  put32(r, count);
  r.insert(r.end(), {'P', 'E', 'n', 'd'});
  return r;
}

TEST_F(ArchiveFailure, AFailedWriteWritesThatFileAgainOnTheNextDisk) {
  // The disk comes back usable after the failure (a medium that was gone), or fails again.
  for (const bool recovers : {true, false}) {
    SCOPED_TRACE(recovers ? "recovers" : "fails again");
    useDisks(1 << 20);
    ui = ScriptedUi();
    shelf->attach(ui);
    const Bytes a = pattern(3000, 1), b = pattern(10000, 2), c = pattern(2000, 3);
    const auto pa = file("a.bin", a), pb = file("b.bin", b), pc = file("c.bin", c);
    std::unique_ptr<FileSizeLimit> limit;
    ui.expectMessage("Erreur d'écriture sur le disk 1.", Answer::Ok, [&] {
      if (recovers) limit.reset();
    });
    if (!recovers) ui.expectMessage("Erreur d'écriture sur le disk 2.");
    Bytes id(2);
    {
      Archive archive(
          ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 3, .checksums = false});
      id = {static_cast<std::uint8_t>(archive.setIdentifier()),
            static_cast<std::uint8_t>(archive.setIdentifier() >> 8)};
      EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
      limit = std::make_unique<FileSizeLimit>(6000);
      EXPECT_EQ(archive.AddFile(pb), recovers ? AddFileResult::Done : AddFileResult::NotAccessible);
      limit.reset();
      EXPECT_EQ(archive.AddFile(pc), AddFileResult::Done);
    }
    EXPECT_TRUE(ui.allExpectationsMet());
    auto actual = volumes();
    std::vector<Bytes> expected;
    const Where wa{1, 2, 3000, 0};
    if (recovers) {
      EXPECT_EQ(diskRequests(), std::vector<std::string>{"Veuillez insérer le disk 2."});
      // Volume 1 ends with the last stored form that reached it whole; b starts again on 2.
      const Where wb{2, 2, 10000, 0}, wc{2, 10002, 2000, 0};
      const Bytes catalogue =
          concat({entryBytes("a.bin", wa, status(pa)), entryBytes("b.bin", wb, status(pb)),
                  entryBytes("c.bin", wc, status(pc))});
      expected = {concat({id, a}),
                  concat({id, b, c, catalogue, endRecord({2, 12002, 144, 0}, Bytes(30, 0), 3)})};
    } else {
      EXPECT_EQ(diskRequests(), (std::vector<std::string>{"Veuillez insérer le disk 2.",
                                                          "Veuillez insérer le disk 3."}));
      const Where wc{3, 2, 2000, 0};
      const Bytes catalogue =
          concat({entryBytes("a.bin", wa, status(pa)), entryBytes("c.bin", wc, status(pc))});
      expected = {concat({id, a}), id,
                  concat({id, c, catalogue, endRecord({3, 2002, 96, 0}, Bytes(30, 0), 2)})};
    }
    adoptEndStatus(expected, actual, 0);
    expectVolumes(actual, expected);
  }
}

TEST_F(ArchiveFailure, AWritePastAFileSizeLimitIsAWriteErrorNotTheEndOfTheProcess) {
  useDisks(1 << 20);
  std::signal(SIGXFSZ, SIG_DFL);
  { Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .checksums = false}); }
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(ArchiveFailure, ACodecFailureIsTheUnusableTemporaryFile) {
  useDisks(1 << 20);
  // Above the size compressed in memory, so that the compressed copy is a temporary file.
  Bytes big(5 << 20, 'a');
  for (std::size_t i = 0; i < big.size(); i += 3) big[i] = 'b';
  const auto p = file("big.txt", big);
  ui.expectMessage("Impossible d'accèder à un fichier temporaire!");
  Bytes id(2);
  {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 1,
                         .compress = true,
                         .checksums = false});
    id = {static_cast<std::uint8_t>(archive.setIdentifier()),
          static_cast<std::uint8_t>(archive.setIdentifier() >> 8)};
    FileSizeLimit limit(2000);  // the compressed copy cannot be written
    EXPECT_EQ(archive.AddFile(p), AddFileResult::Stop);
  }
  ASSERT_FALSE(ui.prompts().empty());
  EXPECT_EQ(ui.prompts()[0].caption, "Erreur grave.");
  EXPECT_EQ(ui.prompts()[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui.prompts()[0].icon, Icon::None);  // OK alone, no icon
  // The set is still finished: an empty catalogue, compressed since the flag stayed set
  // (the codec's stream of nothing is 00 00 01 00 80).
  const Bytes emptyStream{0x00, 0x00, 0x01, 0x00, 0x80};
  std::vector<Bytes> expected{concat({id, emptyStream, endRecord({1, 2, 5, 1}, Bytes(30, 0), 0)})};
  auto actual = volumes();
  adoptEndStatus(expected, actual, 0);
  expectVolumes(actual, expected);
}

TEST_F(ArchiveFailure, NoThousandthVolumeAndTheSetIsStillFinished) {
  // One block per disk: after the identifier only 1024 bytes are free.
  useDisks(1536, 512);
  const Bytes small = pattern(100, 1);
  const auto ps = file("s.bin", small);
  const auto pb = file("big.bin", pattern(1000 * 1024, 2));
  ui.expectMessage("Le backup ne peut pas dépasser 999 disks.");
  Bytes id(2);
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2, .checksums = false});
    id = {static_cast<std::uint8_t>(archive.setIdentifier()),
          static_cast<std::uint8_t>(archive.setIdentifier() >> 8)};
    EXPECT_EQ(archive.AddFile(ps), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Stop);
  }
  EXPECT_EQ(shelf->highest(), 999);
  const auto last = shelf->fileNames(999);
  ASSERT_EQ(last, std::vector<std::string>{"pak.999"});
  // The room kept on volume 999 holds the catalogue (raw) and the end record.
  const Where ws{1, 2, 100, 0};
  const Bytes catalogue = entryBytes("s.bin", ws, status(ps));
  std::vector<Bytes> expected{concat(
      {id, catalogue,
       endRecord({999, 2, static_cast<std::uint32_t>(catalogue.size()), 0}, Bytes(30, 0), 1)})};
  std::vector<Bytes> actual{shelf->readFile(999, "pak.999")};
  adoptEndStatus(expected, actual, 0);
  expectVolumes(actual, expected);
}

// The work file that lets a cut backup be finished could not be flushed: the person is told
// once, and the set itself is written whole.
TEST_F(ArchiveFailure, AFailedSyncOfTheWorkFileIsTold) {
  useDisks(4096, 512);
  const auto pa = file("a.bin", pattern(3000, 1)), pb = file("b.bin", pattern(3000, 2));
  std::string work;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2, .checksums = false});
    work = archive.workFile();
    ASSERT_FALSE(work.empty());
    failSyncs([](SyncKind kind, const std::string& path) {
      return kind == SyncKind::FileData && path.ends_with(".catalogue");
    });
    ui.expectMessage("Erreur d'écriture du journal " + work +
                     " : si ce backup est interrompu, il ne pourra pas être terminé.");
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
    EXPECT_TRUE(archive.Finish());
  }
  failSyncs({});
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_GE(volumes().size(), 2u);
}

// A file rewritten while it is read (the first block read before, the rest after) is read once
// more: the catalogue names the second, whole reading. Rewritten at every block, the second
// reading is kept and the file is named as changed.
TEST_F(ArchiveFailure, AFileChangedWhileReadIsReadAgainOrNamed) {
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "changes at every block" : "changes once");
    useDisks(1 << 20);
    ui = ScriptedUi();
    shelf->attach(ui);
    const Bytes before = pattern(3000, 1), after = pattern(3000, 2);
    const auto pa = file("a.bin", before);
    int rewrites = 0;
    if (always) {
      ui.expectMessage(
          "Le fichier c:\\a.bin a changé pendant le backup : il est sauvé tel qu'il a été lu.");
    }
    std::vector<std::string> changed;
    {
      Archive archive(
          ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1, .checksums = false});
      ui.onPump([&] {
        if (!always && rewrites > 0) return;
        ++rewrites;
        source.writeFile("a.bin", rewrites % 2 == 1 ? after : before);
      });
      EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
      ui.onPump({});
      changed = archive.changedWhileRead();
      EXPECT_TRUE(archive.Finish());
    }
    EXPECT_TRUE(ui.allExpectationsMet());
    EXPECT_EQ(changed, always ? std::vector<std::string>{"c:\\a.bin"} : std::vector<std::string>{});
    const auto v = volumes();
    ASSERT_EQ(v.size(), 1u);
    // The first reading's bytes stay on the volume, unnamed; the entry's locator names the
    // second: volume 1, offset 2 + 3000, 3000 bytes.
    const std::size_t count = get32(v[0], v[0].size() - 8);
    ASSERT_EQ(count, 1u);
    const std::size_t entry = v[0].size() - 53 - (6 + 1 + 11 + 30);
    EXPECT_EQ(std::string(v[0].begin() + static_cast<std::ptrdiff_t>(entry),
                          v[0].begin() + static_cast<std::ptrdiff_t>(entry) + 5),
              "a.bin");
    EXPECT_EQ(get16(v[0], entry + 7), 1);
    EXPECT_EQ(get32(v[0], entry + 9), 3002u);
    EXPECT_EQ(get32(v[0], entry + 13), 3000u);
    if (!always) {
      EXPECT_TRUE(Bytes(v[0].begin() + 3002, v[0].begin() + 6002) == after);
    }
  }
}

TEST_F(ArchiveFailure, FinishAnswersWhetherTheSetCanBeRead) {
  useDisks(1 << 20);
  const auto pa = file("a.bin", pattern(3000, 1));
  TestDirectory temporary;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2, .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_TRUE(archive.Finish());
    // Finished before the writer goes: the last volume already ends with the end record.
    const auto v = volumes();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(get32(v[0], v[0].size() - 8), 1u);
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Stop);
    EXPECT_TRUE(archive.Finish());
  }
  EXPECT_EQ(volumes().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  {
    // The catalogue work file lost under the writer's feet: there is no catalogue to write.
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1, .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    for (const auto& e : std::filesystem::directory_iterator(temporary.path())) {
      std::filesystem::remove(e.path());
    }
    EXPECT_FALSE(archive.Finish());
    EXPECT_FALSE(archive.Finish());
  }
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace pavek::test
