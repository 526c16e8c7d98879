/*
 * Opens hand-built sets through OpenedSet and checks the result, the entries and the byte counts
 * it reports. A test fills a HandSet, finishes it with a catalogue and installs it. The expected
 * disk request, input and message must be scripted before OpenedSet is constructed, because the
 * constructor does the opening and asks for them.
 */
#include "engine/opened_set.h"
#include "desarchive_fixture.h"

namespace pavek::test {
namespace {

using OpenedSetTest = DesarchiveFixture;

// Two entries on one disk, the catalogue after them.
HandSet twoEntries() {
  HandSet set;
  set.entry("a.txt", set.place(1, bytesOf("alpha")), fileMode(0x8180, 5));
  set.entry("dir\\b.txt", set.place(1, bytesOf("bravo!")), fileMode(0x8180, 6));
  return set;
}

TEST_F(OpenedSetTest, HoldsTheWholeCatalogueAsOneListOfEntries) {
  HandSet set = twoEntries();
  set.finish(1);
  install(set);
  expectSwap(kLastDiskRequest, 1);
  OpenedSet opened(ui, 'a');
  ASSERT_EQ(opened.result(), OpenResult::Opened);
  ASSERT_EQ(opened.entries().size(), 2u);
  EXPECT_TRUE(opened.catalogueComplete());
  EXPECT_EQ(opened.leftoverBytes(), 0u);
  EXPECT_EQ(opened.origin(), 'P');
  EXPECT_EQ(opened.entries()[1].name, "dir\\b.txt");
  // The data starts at offset 7: two bytes of set identifier, then the five of "alpha". Its stored
  // length is the six bytes of "bravo!".
  EXPECT_EQ(opened.entries()[1].locator, (Locator{1, 7, 6, 0}));
  EXPECT_EQ(opened.entries()[1].status.st_size, 6);
  // 5 + 6 stored bytes; the catalogue is not counted.
  EXPECT_EQ(opened.totalStored(), 11u);

  opened.showProgress();
  for (const auto& e : opened.entries()) {
    EXPECT_EQ(opened.extract(e, "c:\\dest\\", true), ExtractResult::Done);
  }
  EXPECT_EQ(restored("dir/b.txt"), bytesOf("bravo!"));
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(OpenedSetTest, ACountLoweredByDamageLeavesBytesBehindTheLastEntry) {
  HandSet set = twoEntries();
  // The last argument is the entry count put in the end record: 1, while the catalogue still holds
  // two records.
  set.finish(1, {}, "PEnd", 1);
  install(set);
  expectSwap(kLastDiskRequest, 1);
  OpenedSet opened(ui, 'a');
  ASSERT_EQ(opened.result(), OpenResult::Opened);
  EXPECT_EQ(opened.entries().size(), 1u);
  EXPECT_TRUE(opened.catalogueComplete());
  // The second record: "dir\b.txt", its zero, the empty extra string, locator and status.
  EXPECT_EQ(opened.leftoverBytes(), 10u + 1 + 11 + 30);
}

TEST_F(OpenedSetTest, ACodeRefusedOpensNothing) {
  HandSet set = twoEntries();
  set.finish(1, "pw");
  install(set);
  expectSwap(kLastDiskRequest, 1);
  // Same length and first letter as the real code, so the refusal hangs on the second character.
  ui.expectInput("Entrez votre code:", "px");
  ui.expectMessage("Code invalide ... ");
  OpenedSet opened(ui, 'a');
  EXPECT_EQ(opened.result(), OpenResult::CodeRefused);
  EXPECT_FALSE(opened.isOpen());
  EXPECT_TRUE(opened.entries().empty());
}

}  // namespace
}  // namespace pavek::test
