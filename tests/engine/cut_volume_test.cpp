// A middle volume that lost its tail shifts the stream after it: the reader goes on at offset 2
// of the next volume and reads bytes of the forms that follow. Without a checksum (sets made
// with --no-checksums, sets from other writers) only where the forms begin shows it.
#include "desarchive_fixture.h"

namespace pavek::test {
namespace {

using CutVolume = DesarchiveFixture;

std::string damagedText(const std::string& name) {
  return "Le fichier " + name + " est endommagé, il n'est pas restauré.";
}

// a.bin in blocks of 1024 bytes over three disks (block 1 on disk 1, blocks 2 and 3 on disk 2,
// its last 428 bytes on disk 3), then b.bin and the catalogue on disk 3; no extra strings.
struct ThreeDisks {
  explicit ThreeDisks(char origin) {
    set.volume(1).insert(set.volume(1).end(), a.begin(), a.begin() + 1024);
    set.volume(2).insert(set.volume(2).end(), a.begin() + 1024, a.begin() + 3072);
    set.volume(3).insert(set.volume(3).end(), a.begin() + 3072, a.end());
    const Where atA{1, 2, static_cast<std::uint32_t>(a.size()), 0};
    const Where atB = set.place(3, b);
    if (origin == 'A') {
      set.entryA("a.bin", atA);
      set.entryA("b.bin", atB);
      set.finish(3, {}, "AEnd");
    } else {
      set.entry("a.bin", atA);
      set.entry("b.bin", atB);
      set.finish(3);
    }
  }
  const Bytes a = pattern(3500, 11);
  const Bytes b = pattern(500, 12);
  HandSet set{0x4d21, 1};
};

TEST_F(CutVolume, AFormReadOverTheStartOfTheNextIsDamaged) {
  struct Case {
    const char* what;
    char origin;
    std::size_t cut;  // bytes disk 2 lost at its end
  };
  const Case cases[] = {
      {"disk 2 lost its last block", 'P', 1024},
      {"disk 2 lost both blocks", 'P', 2048},
      {"another writer's disk 2 lost its last block", 'A', 1024},
      // Sets of that origin may split a block, so a cut inside one is no sign of its own.
      {"another writer's disk 2 lost 300 bytes", 'A', 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThreeDisks s(c.origin);
    Bytes& disk2 = s.set.volumes[1];
    disk2.resize(disk2.size() - c.cut);
    install(s.set);
    ui.expectMessage(damagedText("a.bin"));  // restoring
    ui.expectMessage(damagedText("a.bin"));  // testing
    {
      Desarchive reader(ui, 'a');
      ASSERT_EQ(reader.refused, 0);
      const auto entries = readAll(reader);
      ASSERT_EQ(entries.size(), 2u);
      reader.ShowProgress();
      EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
      EXPECT_EQ(reader.LastFailure(), EntryFailure::Damaged);
      EXPECT_EQ(reader.TestEntry(entries[0].locator, entries[0].name, &entries[0].status),
                ExtractResult::NotCreatable);
      EXPECT_EQ(extract(reader, entries[1]), ExtractResult::Done);
    }
    EXPECT_FALSE(present("a.bin"));
    EXPECT_EQ(restored("b.bin"), s.b);
    std::filesystem::remove(destPath("b.bin"));
    EXPECT_TRUE(ui.allExpectationsMet());
    ui = ScriptedUi();
    shelf->attach(ui);
  }
}

// The catalogue read over the start of the end record is damaged: the set does not open. Sets
// of the other origin may split a block, so a cut anywhere shifts what follows.
TEST_F(CutVolume, ACatalogueReadOverTheEndRecordIsDamaged) {
  HandSet set(0x4d22, 3);
  for (int i = 0; i < 60; ++i) {
    set.entryA("file" + std::to_string(i) + ".txt", set.place(1, bytesOf("x")));
  }
  // The catalogue's first block on disk 1, its second on disk 2, the rest on disk 3.
  const Bytes catalogue = set.catalogue;
  ASSERT_GT(catalogue.size(), 2048u);
  ASSERT_LT(catalogue.size(), 3072u);
  const Where at{1, static_cast<std::uint32_t>(set.volumes[0].size()),
                 static_cast<std::uint32_t>(catalogue.size()), 0};
  set.volumes[0].insert(set.volumes[0].end(), catalogue.begin(), catalogue.begin() + 1024);
  set.volumes[1].insert(set.volumes[1].end(), catalogue.begin() + 1024, catalogue.begin() + 2048);
  set.volumes[2].insert(set.volumes[2].end(), catalogue.begin() + 2048, catalogue.end());
  set.endRecord(at, {}, "AEnd", set.count);
  set.volumes[1].resize(set.volumes[1].size() - 40);  // disk 2 lost 40 bytes
  install(set);
  ui.expectMessage("Le catalogue du backup est endommagé.");
  ui.expectOpenFile(std::nullopt);  // the user gives up
  Desarchive reader(ui, 'a');
  EXPECT_EQ(reader.openResult(), OpenResult::Cancelled);
  EXPECT_EQ(reader.EntryCount(), 0u);
  EXPECT_TRUE(ui.allExpectationsMet());
}

// What a whole set may hold is no damage: a form whose first block went to the next disk, a
// form that ends where its disk ends, forms of no bytes between others, two entries of one
// stored form, and bytes no entry names (a file the writer read again after it changed).
TEST_F(CutVolume, WholeSetsOfEveryLayoutAreRestored) {
  HandSet set(0x4d23, 1);
  const Bytes p = pattern(1024, 21);
  const Bytes q = pattern(1500, 22);
  const Bytes r = pattern(700, 23);
  const Where atP = set.place(1, p);
  set.entry("p.bin", atP);
  set.entry("same-as-p.bin", atP);
  set.entry("empty-1.txt", Where{1, static_cast<std::uint32_t>(set.volumes[0].size()), 0, 0});
  // q's first block does not fit on disk 1: its locator names the end of disk 1.
  const Where atQ{1, static_cast<std::uint32_t>(set.volumes[0].size()),
                  static_cast<std::uint32_t>(q.size()), 0};
  set.volume(2).insert(set.volume(2).end(), q.begin(), q.end());
  set.entry("q.bin", atQ);
  set.entry("empty-2.txt", Where{2, static_cast<std::uint32_t>(set.volumes[1].size()), 0, 0});
  set.place(2, pattern(300, 24));  // bytes no entry names
  // r ends where disk 2 ends; what follows begins at offset 2 of disk 3.
  set.entry("r.bin", set.place(2, r));
  set.entry("empty-3.txt", Where{3, 2, 0, 0});
  set.entry("s.txt", set.place(3, bytesOf("last")));
  set.finish(3);
  install(set);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 8u);
  reader.ShowProgress();
  for (const auto& e : entries) EXPECT_EQ(extract(reader, e), ExtractResult::Done) << e.name;
  for (const auto& e : entries) {
    EXPECT_EQ(reader.TestEntry(e.locator, e.name, &e.status), ExtractResult::Done) << e.name;
  }
  EXPECT_EQ(restored("p.bin"), p);
  EXPECT_EQ(restored("same-as-p.bin"), p);
  EXPECT_EQ(restored("q.bin"), q);
  EXPECT_EQ(restored("r.bin"), r);
  EXPECT_EQ(restored("s.txt"), bytesOf("last"));
  EXPECT_TRUE(restored("empty-3.txt").empty());
}

}  // namespace
}  // namespace pavek::test
