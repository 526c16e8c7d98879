/*
 * Opens sets of backup volumes through the constructor of Desarchive and checks which file it
 * picks, which prompts it raises in what order, and how refused and gaveUp tell the outcomes
 * apart. HandSet builds the volumes in memory: data is placed first, an entry then points at it,
 * and the catalogue and end record come last, before the volumes go onto the shelf. Scripted
 * answers have to be queued before the reader is constructed, because the whole opening happens
 * there. The prompts, the progress log and the entries read back are compared afterwards.
 */
#include <algorithm>

#include "codec/huffman_codec.h"
#include "desarchive_fixture.h"

namespace pavek::test {
namespace {

using DesarchiveOpen = DesarchiveFixture;

// One volume: "hello" raw, catalogue and end record behind it.
HandSet oneVolumeSet(const std::string& code = {}) {
  HandSet set;
  // The body is scrambled here because place gets no code, whereas finish takes it for the
  // catalogue and the end record.
  set.entry("hello.txt", set.place(1, scrambled(bytesOf("hello"), code)));
  set.finish(1, code);
  return set;
}

TEST_F(DesarchiveOpen, SingleCandidateOpensWithoutDialogAndListsTheCatalogue) {
  HandSet set;
  const Where a = set.place(1, bytesOf("first file"));
  const Where b = set.place(1, pattern(3000, 7));
  set.entry("docs\\a.txt", a);
  set.entry("b.bin", b, kReadOnlyFile);
  set.finish(1);
  install(set);

  Desarchive reader(ui, 'A');
  EXPECT_EQ(reader.refused, 0);
  EXPECT_FALSE(reader.gaveUp());
  EXPECT_EQ(texts(Prompt::Kind::Disk), std::vector<std::string>{kLastDiskRequest});
  EXPECT_TRUE(texts(Prompt::Kind::OpenFile).empty());
  ASSERT_EQ(reader.EntryCount(), 2u);
  const auto entries = readAll(reader);
  EXPECT_EQ(entries[0].name, "docs\\a.txt");
  // Data starts at offset 2 of a volume, so the 10 bytes of "first file" fill offsets 2 to 11 and
  // b.bin begins at 2 + 10 = 12. The values are volume, offset, stored length and method.
  EXPECT_EQ(entries[0].locator, (Locator{1, 2, 10, 0}));
  EXPECT_EQ(entries[1].name, "b.bin");
  EXPECT_EQ(entries[1].locator, (Locator{1, 12, 3000, 0}));
  EXPECT_EQ(entries[1].status, fileMode(kReadOnlyFile.st_mode, 3000));
  CatalogueEntry beyond;
  EXPECT_FALSE(reader.ReadNextEntry(beyond));
}

TEST_F(DesarchiveOpen, ProgressWindowIsBuiltButOnlyShownByShowProgress) {
  install(oneVolumeSet());
  Desarchive reader(ui, 'a');
  const auto& log = ui.progressLog();
  EXPECT_EQ(ui.windowsMade(), 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "create"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "show"), 0);
  const std::vector<std::string> gauges{"gauge 90 add 209 20,90 232x17 margin 2",
                                        "gauge 70 add 209 20,70 232x17 margin 2"};
  EXPECT_TRUE(std::search(log.begin(), log.end(), gauges.begin(), gauges.end()) != log.end());
  for (const char* g : {"gauge 90 range 0..100", "gauge 70 range 0..100", "gauge 90 led 4,80",
                        "gauge 70 led 4,80"}) {
    EXPECT_NE(std::find(log.begin(), log.end(), g), log.end()) << g;
  }

  // Remembering the length restricts the comparison to the lines that ShowProgress adds, in their
  // exact order.
  const std::size_t before = log.size();
  reader.ShowProgress();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()),
            (std::vector<std::string>{"create", "line 2 10,10 Restauration en cours ...", "show",
                                      "repaint", "top"}));
  reader.ShowProgress();  // created once only
  EXPECT_EQ(std::count(log.begin(), log.end(), "create"), 1);
  reader.HideProgress();
  EXPECT_EQ(log.back(), "hide");
}

// Exactly one candidate is opened unasked, so both passes must end in the file dialog.
TEST_F(DesarchiveOpen, TwoCandidatesShowTheDialogAndNoneToo) {
  for (int candidates : {0, 2}) {
    SCOPED_TRACE(candidates);
    ScriptedUi local;
    // Files left over from the first pass would change the count of the second, hence a new shelf,
    // and a new drive table since the former one was built from the old shelf's drive.
    shelf = std::make_unique<DiskShelf>('a', 1u << 20);
    DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
    shelf->attach(local);
    HandSet set = oneVolumeSet();
    if (candidates == 2) {
      install(set);
      // The content is no backup, yet the file counts as a second candidate: counting goes by
      // name. Otherwise pak.001 alone would open without a dialog.
      shelf->writeFile(1, "old.017", pattern(100, 1));
    } else {
      shelf->writeFile(1, "notes.txt", pattern(100, 1));
      shelf->writeFile(1, "pak.0x1", pattern(100, 1));   // begins with a digit giving 0
      shelf->writeFile(1, "pak.1234", pattern(100, 1));  // four characters
      std::filesystem::create_directories(shelf->diskFolder(1) + "/dir.001");
      // With its one-character extension this is no candidate either, or it would open unasked as
      // the only one. Chosen by hand it still gives volume 1.
      shelf->writeFile(1, "backup.1", set.volumes[0]);
    }
    local.expectOpenFile(candidates == 2 ? "a:\\pak.001" : "a:\\backup.1");
    Desarchive reader(local, 'a');
    EXPECT_EQ(reader.refused, 0);
    EXPECT_EQ(reader.EntryCount(), 1u);
    EXPECT_EQ(local.prompts().at(1).text, "ARCHIVE|*.001;*.002|TOUT|*.*");
  }
}

TEST_F(DesarchiveOpen, CancelInTheFileDialogGivesUp) {
  install(oneVolumeSet());
  shelf->writeFile(1, "pak.002", pattern(10, 1));
  ui.expectOpenFile(std::nullopt);
  Desarchive reader(ui, 'a');
  // Giving up sets refused to 1 just as a wrong code does; gaveUp is what separates the two.
  EXPECT_EQ(reader.refused, 1);
  EXPECT_TRUE(reader.gaveUp());
  EXPECT_EQ(reader.EntryCount(), 0u);
}

TEST_F(DesarchiveOpen, DamagedCandidateIsToldAndThenTheDialogIsOffered) {
  HandSet set = oneVolumeSet();
  set.volumes[0].back() = 'x';  // "PEnx"
  install(set);
  // After the failure the dialog comes up although the disk still holds a single candidate.
  // Opening that file unasked once more would only bring the same message again.
  ui.expectDisk(kLastDiskRequest)
      .expectMessage("Le fichier a:\\pak.001 n'est pas un backup lisible.")
      .expectDisk(kLastDiskRequest)
      .expectOpenFile(std::nullopt);
  Desarchive reader(ui, 'a');
  EXPECT_TRUE(reader.gaveUp());
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(DesarchiveOpen, AFileChosenElsewhereIsReadAndOtherVolumesComeFromTheRoot) {
  // Volume 2 chosen from a sub-directory of drive c; volume 1 is found in a:\.
  HandSet set(0x4242, 2);
  const Where w = set.place(1, bytesOf("on the first disk"));
  set.entry("first.txt", w);
  // Catalogue and end record go on volume 2, so the chosen file alone is enough for the opening,
  // and disk 1 is first asked for by the extraction.
  set.finish(2);
  shelf->writeFile(1, "pak.001", set.volumes[0]);
  shelf->insert(2);  // an empty disk in the drive: no candidate
  place.writeFile("copies/PAK.002", set.volumes[1]);
  ui.expectOpenFile("c:\\copies\\PAK.002");
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries.at(0)), ExtractResult::Done);
  EXPECT_EQ(restored("first.txt"), bytesOf("on the first disk"));
  EXPECT_EQ(texts(Prompt::Kind::Disk), (std::vector<std::string>{kLastDiskRequest, diskText(1)}));
}

struct CodeCase {
  const char* typed;
  bool accepted;
};

TEST_F(DesarchiveOpen, TypedCodeMustMatchExactly) {
  const std::string code = "Secret7";
  install(oneVolumeSet(code));
  for (const CodeCase& c :
       {CodeCase{"Secret7", true}, CodeCase{"Secret78", false}, CodeCase{"Secret", false},
        CodeCase{"secret7", false}, CodeCase{"SECRET7", false}, CodeCase{"", false}}) {
    SCOPED_TRACE(c.typed);
    ScriptedUi local;
    shelf->attach(local);
    local.expectDisk(kLastDiskRequest).expectInput("Entrez votre code:", std::string(c.typed));
    if (!c.accepted) local.expectMessage("Code invalide ... ");
    {
      Desarchive reader(local, 'a');
      // A wrong code ends the opening without a second try. It is a refusal but no cancel, so
      // gaveUp stays false.
      EXPECT_EQ(reader.refused, c.accepted ? 0 : 1);
      EXPECT_FALSE(reader.gaveUp());
      if (c.accepted) {
        const auto entries = readAll(reader);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
        EXPECT_EQ(restored("hello.txt"), bytesOf("hello"));
      }
    }
    const Prompt& input = local.prompts().at(1);
    EXPECT_EQ(input.caption, "Cryptage");
    EXPECT_TRUE(input.secret);
    EXPECT_EQ(input.maxChars, 254);
    if (!c.accepted) {
      EXPECT_EQ(local.prompts().back().caption, "Requete");
    }
    // The code is never shown anywhere.
    for (const auto& p : local.prompts()) {
      // An empty typed code is left out because find returns 0, not npos, for an empty string in
      // whatever text, and the check would fail on the first prompt.
      if (p.kind != Prompt::Kind::Input && *c.typed != 0) {
        EXPECT_EQ(p.text.find(c.typed), std::string::npos);
      }
    }
    for (const auto& line : local.progressLog()) EXPECT_EQ(line.find(code), std::string::npos);
  }
}

// Unlike a cancel in the file dialog, a cancel here is not giving up: the box comes back and the
// code typed next opens the set.
TEST_F(DesarchiveOpen, CancelInTheCodeBoxAsksAgain) {
  install(oneVolumeSet("k"));
  ui.expectDisk(kLastDiskRequest)
      .expectInput("Entrez votre code:", std::nullopt)
      .expectInput("Entrez votre code:", std::string("k"));
  Desarchive reader(ui, 'a');
  EXPECT_EQ(reader.refused, 0);
}

// The code is asked before the volume number is taken from the chosen file: a wrong code is
// refused even when the extension would not have given a volume number.
TEST_F(DesarchiveOpen, CodeIsCheckedBeforeTheExtensionOfTheChosenFile) {
  for (const CodeCase& c : {CodeCase{"k9", true}, CodeCase{"k8", false}}) {
    SCOPED_TRACE(c.typed);
    ScriptedUi local;
    shelf->attach(local);
    shelf->writeFile(1, "pak.000", oneVolumeSet("k9").volumes[0]);  // extension value 0
    local.expectDisk(kLastDiskRequest)
        .expectOpenFile("a:\\pak.000")
        .expectInput("Entrez votre code:", std::string(c.typed));
    if (c.accepted) {
      local.expectMessage("Le fichier a:\\pak.000 n'est pas un backup lisible.")
          .expectDisk(kLastDiskRequest)
          .expectOpenFile(std::nullopt);
    } else {
      local.expectMessage("Code invalide ... ");
    }
    Desarchive reader(local, 'a');
    EXPECT_EQ(reader.refused, 1);
    // The right code gets as far as the extension, whose value 0 leads back to the dialog and its
    // cancel, so gaveUp is true. The wrong code stops earlier and leaves it false.
    EXPECT_EQ(reader.gaveUp(), c.accepted);
    EXPECT_TRUE(local.allExpectationsMet());
  }
}

TEST_F(DesarchiveOpen, CatalogueOnAnEarlierDiskIsAskedForRightAfterTheCode) {
  // Twenty-five entries make a catalogue of more than one block: its first block ends disk 1,
  // the rest is at offset 2 of disk 2, and the end record is alone on disk 3.
  const std::string code = "zz";
  HandSet set(0x1111, 3);
  for (int i = 0; i < 25; ++i) {
    const std::string n = "file" + std::to_string(100 + i) + ".txt";
    set.entry(n, set.place(1, scrambled(bytesOf("body " + n), code)));
  }
  // With 1024 bytes or fewer nothing would be left for disk 2, and the swaps scripted below would
  // not fit.
  ASSERT_GT(set.catalogue.size(), 1024u);
  // This layout does without finish, so the catalogue has to be scrambled here, with the same code
  // as the bodies.
  const Where c = set.split(1, scrambled(set.catalogue, code), 1024);
  set.endRecord(c, code, "PEnd", 25);
  install(set);
  expectSwap(kLastDiskRequest, 3);
  ui.expectInput("Entrez votre code:", code);
  expectSwap(diskText(1), 1);
  expectSwap(diskText(2), 2);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 25u);
  EXPECT_EQ(entries[24].name, "file124.txt");
  EXPECT_EQ(extract(reader, entries[24]), ExtractResult::Done);
  EXPECT_EQ(restored("file124.txt"), bytesOf("body file124.txt"));
  // The last request comes from the extraction: reading the catalogue left disk 2 in the drive,
  // and the body of file124.txt lies on disk 1.
  EXPECT_EQ(texts(Prompt::Kind::Disk),
            (std::vector<std::string>{kLastDiskRequest, diskText(1), diskText(2), diskText(1)}));
}

TEST_F(DesarchiveOpen, CancelAtTheCatalogueDiskGivesUp) {
  HandSet set(0x1111, 2);
  set.entry("x.txt", set.place(1, bytesOf("xyz")));
  set.endRecord(set.place(1, set.catalogue), {}, "PEnd", 1);  // the end record alone on disk 2
  install(set);
  expectSwap(kLastDiskRequest, 2);
  // The end record is read from disk 2 but the catalogue lies on disk 1, so the constructor itself
  // asks for the change, and a cancel there counts as giving up.
  ui.expectDisk(diskText(1), Answer::Cancel);
  Desarchive reader(ui, 'a');
  EXPECT_TRUE(reader.gaveUp());
  EXPECT_EQ(reader.refused, 1);
  EXPECT_EQ(ui.prompts().at(1).buttons, Buttons::OkCancel);
}

TEST_F(DesarchiveOpen, OriginASetWithSixteenByteStatusPartsIsReadAndRestored) {
  HandSet set;
  const Where w1 = set.place(1, bytesOf("old set"));
  const Where w2 = set.place(1, pattern(1500, 3));
  set.entryA("dos\\old.txt", w1);
  set.entryA("big.dat", w2);
  set.finish(1, {}, "AEnD");
  install(set);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "big.dat");
  EXPECT_EQ(entries[1].locator, (Locator{1, 9, 1500, 0}));
  // The status is the catalogue work file's own: a writable regular file.
  EXPECT_NE(entries[0].status.st_mode & 0x8000, 0);
  EXPECT_NE(entries[0].status.st_mode & 0x0080, 0);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
  EXPECT_EQ(extract(reader, entries[1], 0), ExtractResult::Done);
  EXPECT_EQ(restored("dos/old.txt"), bytesOf("old set"));
  EXPECT_EQ(restored("big.dat"), pattern(1500, 3));
}

TEST_F(DesarchiveOpen, WindowsNamesOfOlderSetsBecomeUtf8) {
  HandSet set;
  // In Windows-1252 0xE9 is é and 0x80 the euro sign. As UTF-8 the name is invalid, since 0xE9
  // needs two continuation bytes and a dot follows the first, so it is converted to C3 A9 and E2
  // 82 AC. The second name is valid already and must not be converted again.
  set.entry("caf\xe9\x80.txt", set.place(1, bytesOf("x")));
  set.entry("d\xc3\xa9j\xc3\xa0.txt", set.place(1, bytesOf("y")));  // already UTF-8
  set.finish(1);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "caf\xc3\xa9\xe2\x82\xac.txt");
  EXPECT_EQ(entries[1].name, "d\xc3\xa9j\xc3\xa0.txt");
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
  EXPECT_EQ(restored("caf\xc3\xa9\xe2\x82\xac.txt"), bytesOf("x"));
}

TEST_F(DesarchiveOpen, EntryCountIsBoundedByTheExtractedCatalogue) {
  // A compressed catalogue of two entries whose end record claims five: the stored length
  // times eight would allow them, the expanded catalogue does not.
  HandSet set;
  set.entry("a", set.place(1, bytesOf("1")));
  set.entry("b", set.place(1, bytesOf("2")));
  place.writeFile("tmp-cat/plain", set.catalogue);
  const std::string plain = place.join("tmp-cat/plain"), packed = place.join("tmp-cat/packed");
  CompressFile(plain, packed);
  const Where c = set.place(1, TestDirectory::readFile(packed), 1);
  // 5 * 43 = 215, so a packed catalogue of at least 27 bytes lets the claim of five through the
  // first bound. Without this the test could pass before the expanded length mattered.
  ASSERT_LE(5u * 43, c.length * 8u);
  set.endRecord(c, {}, "PEnd", 5);
  install(set);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  EXPECT_EQ(reader.EntryCount(), 2u);
  EXPECT_EQ(readAll(reader).size(), 2u);
}

}  // namespace
}  // namespace pavek::test
