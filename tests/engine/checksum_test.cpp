/*
 * Follows the CRC-32 from its arithmetic to its place in a whole backup set. Known values and the
 * text form of the extra string come first. Then sets written by Archive are compared with a
 * SetModel filled in the same order from the same contents. Last, hand-built sets with right and
 * wrong checksums are read through Desarchive and OpenedSet. Each test that writes ends the
 * archive's scope before it looks at the volumes, and each test that reads queues the expected
 * messages before it opens the set, since the scripted user must have its answers ready.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive_fixture.h"
#include "codec/huffman_codec.h"
#include "desarchive_fixture.h"
#include "engine/archive.h"
#include "engine/crc32.h"
#include "engine/desarchive.h"
#include "engine/extra_fields.h"
#include "engine/opened_set.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Gives 'b' at every index divisible by 11 and 'a' elsewhere, so n = 13 gives "baaaaaaaaaaba".
// With only two byte values the Huffman form comes out smaller once n is large enough to pay for
// its overhead.
Bytes compressible(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>('a' + (i % 11 == 0));
  return b;
}

TEST(Crc32, GivesTheCheckValuesOfTheStandard) {
  EXPECT_EQ(Crc32::of(text("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32::of(text("")), 0u);
  EXPECT_EQ(Crc32::of(text("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  // Cutting the nine digits after the fourth must change nothing: the state carries over from one
  // update to the next.
  Crc32 pieces;
  pieces.update(text("1234"));
  pieces.update(text("56789"));
  EXPECT_EQ(pieces.value(), 0xCBF43926u);
}

// A CRC carried on by a piece's own CRC and length is the one of the bytes run through, for
// pieces empty, of a byte, across the sizes where a shift's powers change, and long.
TEST(Crc32, GoesOnFromAPiecesCrcAndLengthAsFromItsBytes) {
  // The text before is not empty, so the joined CRC starts from a value other than 0 and an append
  // that ignored its starting value would fail.
  const Bytes before = text("The quick brown fox jumps over the lazy dog");
  for (const std::size_t n : {0, 1, 2, 7, 8, 255, 256, 4096, 65537, 3 << 20}) {
    Bytes piece(n);
    // The bytes depend on n as well as on i, cut to eight bits: for n = 7 they begin 7, 138, 13.
    for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<std::uint8_t>(i * 131 + n);
    Crc32 bytes(Crc32::of(before));
    bytes.update(piece);
    Crc32 joined(Crc32::of(before));
    joined.append(Crc32::of(piece), n);
    EXPECT_EQ(joined.value(), bytes.value()) << n << " bytes";
    // With nothing before it, the piece's own CRC must come back unchanged; for n = 0 that is 0,
    // the CRC of no bytes.
    Crc32 fromNothing;
    fromNothing.append(Crc32::of(piece), n);
    EXPECT_EQ(fromNothing.value(), Crc32::of(piece)) << n << " bytes after none";
  }
}

TEST(ExtraFields, ReadsWhatItWritesAndNothingOfOtherForms) {
  // The two expectations are separate: a text may have the right form (ours) and still hold no
  // usable CRC, as with seven digits. A CRC of 00000000 is a value like any other, not the absence
  // of one.
  struct Case {
    std::string text;
    bool ours;
    std::optional<std::uint32_t> crc;
  };
  const Case cases[] = {
      {"", true, std::nullopt},
      {"CRC32=cbf43926", true, 0xCBF43926u},
      {"CRC32=CBF43926", true, 0xCBF43926u},
      {"CRC32=cbf43926;NAME=a%3Bb", true, 0xCBF43926u},
      {"NAME=x;CRC32=00000000", true, 0u},
      {"CRC32=cbf4392", true, std::nullopt},     // seven digits
      {"CRC32=cbf43926x", true, std::nullopt},   // nine characters
      {"CRC32=cbf4392g", true, std::nullopt},    // not hex
      {"crc32=cbf43926", false, std::nullopt},   // keys are upper case
      {"CRC32=1;CRC32=2", false, std::nullopt},  // a key appears once
      {"CRC32", false, std::nullopt},
      {"CRC32=cbf43926;", false, std::nullopt},
      {"A=b=c", false, std::nullopt},
      {"A=%4", false, std::nullopt},
      {"A=%zz", false, std::nullopt},
      {"Sauvegarde du lundi", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExtraFields::wellFormed(c.text), c.ours);
    // Parsing is tried on ill-formed texts too. "CRC32=cbf43926;" starts with a good field, yet
    // the closing semicolon spoils the whole text and no CRC may be taken from it.
    const ExtraFields fields = ExtraFields::parse(c.text);
    EXPECT_EQ(fields.crc32(), c.crc);
    // The value comes back unescaped (%3B is the semicolon), while text() must escape it again
    // into the very string that was read.
    if (c.ours && c.text == "CRC32=cbf43926;NAME=a%3Bb") {
      EXPECT_EQ(fields.value("NAME"), "a;b");
      EXPECT_EQ(fields.text(), c.text);
    }
  }
}

TEST(ExtraFields, EscapesWhatWouldBreakTheFormAndKeepsTheOrder) {
  ExtraFields fields;
  fields.setCrc32(0x0000ABCDu);
  // The 12 bytes are nine printable characters, the control byte 01 and the two UTF-8 bytes of an
  // accented letter. Semicolon, equals sign, percent sign and control byte are escaped; the UTF-8
  // bytes pass as they are.
  fields.set("NAME", std::string("dir;a=b%c\x01\xC3\xA9", 12));
  EXPECT_EQ(fields.text(), "CRC32=0000abcd;NAME=dir%3Ba%3Db%25c%01\xC3\xA9");
  const ExtraFields back = ExtraFields::parse(fields.text());
  EXPECT_EQ(back.value("NAME"), std::string("dir;a=b%c\x01\xC3\xA9", 12));
  EXPECT_EQ(back.crc32(), 0x0000ABCDu);
  // Setting the CRC again replaces its field instead of adding a second one, and removing NAME
  // takes its separator along. What is left is 6 characters of key and sign plus 8 digits, 14 in
  // all.
  fields.setCrc32(1);
  fields.remove("NAME");
  EXPECT_EQ(fields.text(), "CRC32=00000001");
  EXPECT_EQ(fields.text().size(), ExtraFields::kCrc32FieldSize);
}

using ChecksumLayout = ArchiveFixture;

// Every entry carries the CRC-32 of the file's own bytes (before compression and scrambling);
// the end record carries the CRC-32 of the catalogue's entry records and counts it in its
// length.
TEST_F(ChecksumLayout, EntriesAndTheEndRecordCarryTheirCrc) {
  const std::string code = "Kx9";
  // Kind 0 is a raw set, 1 a compressed one and 2 one protected by a code; compression and
  // protection are not combined here.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    const bool compress = kind == 1;
    const bool protect = kind == 2;
    useDisks(1 << 20);
    const Bytes check = text("123456789");
    const Bytes big = compress ? compressible(3000) : pattern(3000, 4);
    const auto pc = file("check.txt", check), pb = file("big.bin", big);
    if (protect)
      ui.expectInput("Entrez votre code:", code).expectInput("Confirmez votre code:", code);
    std::uint16_t id = 0;
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = 2,
                           .protect = protect,
                           .compress = compress});
      // The identifier is read while the archive still exists, because the model's volumes need
      // the same one.
      id = archive.setIdentifier();
      // The order matters: the large file shrinks and goes in compressed, then the 9-byte one
      // fails to shrink. The other way round, compression would end before the large file was
      // tried.
      EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
      EXPECT_EQ(archive.AddFile(pc), AddFileResult::Done);
    }
    auto stored = [&](const Bytes& form) { return protect ? scrambled(form, code) : form; };
    SetModel model(1 << 20, 512, id);
    Where wb, wc;
    if (compress) {
      // big shrinks; check.txt (9 bytes) does not, which ends compression for the set.
      wb = model.add(compressedForm(source, big), 1);
      wc = model.add(check, 0);
    } else {
      wb = model.add(stored(big), 0);
      wc = model.add(stored(check), 0);
    }
    // Both checksums are of the plain contents although the stored forms may be compressed or
    // scrambled. The one of check.txt is written out as a literal, so it does not depend on the
    // Crc32 code under test.
    const Bytes catalogue = concat({entryBytes("big.bin", wb, status(pb), crcField(big)),
                                    entryBytes("check.txt", wc, status(pc), "CRC32=cbf43926")});
    // The catalogue is given as uncompressed in all three kinds: in the compressed set, check.txt
    // has already ended compression by the time the catalogue is written.
    const Where wcat = model.add(stored(catalogue), 0);
    const Bytes codeCheck = protect ? Bytes{0xE1, 0x68, 0xAB} : Bytes{};
    model.end(codeCheck, wcat, Bytes(30, 0), 2, crcField(catalogue));
    auto actual = volumes();
    adoptEndStatus(model.volumes, actual, codeCheck.size());
    expectVolumes(actual, model.volumes);
    ASSERT_FALSE(actual.empty());
    // The record's length is a 16-bit number followed by the 4-byte count and the 4-byte mark,
    // hence 10 bytes from the end. The 14 is the CRC field: a raw set gives 0 + 53 + 14 = 67, a
    // protected one 3 + 53 + 14 = 70.
    EXPECT_EQ(get16(actual.back(), actual.back().size() - 10), codeCheck.size() + 53 + 14);
  }
}

// Trying each file: one that does not shrink is stored raw and the next is tried again; the
// catalogue is compressed only when that makes it smaller.
TEST_F(ChecksumLayout, CompressEachTriesEveryFile) {
  for (int files : {0, 40}) {
    SCOPED_TRACE(files);
    useDisks(1 << 20);
    std::vector<std::string> paths;
    std::vector<Bytes> contents;
    for (int i = 0; i < files; ++i) {
      // Files that shrink (even i) alternate with files that do not (odd i), so each raw one but
      // the last is followed by one that must be compressed again.
      contents.push_back(i % 2 == 0 ? compressible(2000 + static_cast<std::size_t>(i))
                                    : pattern(500, static_cast<unsigned>(i)));
      paths.push_back(file("f" + std::to_string(100 + i) + ".dat", contents.back()));
    }
    std::uint16_t id = 0;
    {
      // Without checksums neither the entries nor the end record carry an extra string, so the
      // model below is given none.
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = static_cast<std::uint16_t>(files),
                           .compress = true,
                           .checksums = false,
                           .compressEach = true});
      id = archive.setIdentifier();
      for (const auto& p : paths) EXPECT_EQ(archive.AddFile(p), AddFileResult::Done);
    }
    SetModel model(1 << 20, 512, id);
    Bytes catalogue;
    for (int i = 0; i < files; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const Where w = i % 2 == 0 ? model.add(compressedForm(source, contents[at]), 1)
                                 : model.add(contents[at], 0);
      const Bytes entry = entryBytes("f" + std::to_string(100 + i) + ".dat", w, status(paths[at]));
      catalogue.insert(catalogue.end(), entry.begin(), entry.end());
    }
    const Bytes packed = compressedForm(source, catalogue);
    // The model makes the same choice as the writer: 40 entries, alike in form, pack smaller and
    // are stored compressed, while the empty catalogue stays raw.
    const bool smaller = packed.size() < catalogue.size();
    EXPECT_EQ(smaller, files == 40);  // an empty catalogue never shrinks
    const Where wcat = smaller ? model.add(packed, 1) : model.add(catalogue, 0);
    model.end({}, wcat, Bytes(30, 0), static_cast<std::uint32_t>(files));
    auto actual = volumes();
    adoptEndStatus(model.volumes, actual, 0);
    expectVolumes(actual, model.volumes);
  }
}

using ChecksumReading = DesarchiveFixture;

// Each entry against its checksum: a match restores, a mismatch is damage that replaces
// nothing, and an extra string of another form (or none) is read as before.
TEST_F(ChecksumReading, AnEntryIsRestoredOnlyWhenItsBytesGiveItsCrc) {
  struct Case {
    const char* name;
    std::string extra;
    bool good;
  };
  const Case cases[] = {
      {"right.txt", "CRC32=cbf43926", true},
      {"upper.txt", "CRC32=CBF43926;NAME=x", true},
      {"wrong.txt", "CRC32=cbf43927", false},
      {"other.txt", "copie du lundi", true},
      {"plain.txt", "", true},
  };
  const Bytes check = bytesOf("123456789");
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    HandSet set;
    for (const auto& c : cases) {
      // The CRC in the extra string is that of the plain nine digits in both rounds, so in the
      // compressed round it can match only after expansion.
      const Where w =
          compress ? set.place(1, compressedForm(place, check), 1) : set.place(1, check);
      set.entry(c.name, w, sized(9), c.extra);
    }
    set.finish(1);
    install(set);
    // The folder is emptied for each round; otherwise files restored in the raw round could pass
    // for those of the compressed one.
    std::filesystem::remove_all(place.join("dest"));
    std::filesystem::create_directories(place.join("dest"));
    // A file of the same name is already there, to show that a failed restore leaves it as it was.
    place.writeFile("dest/wrong.txt", "what was there\n");
    // Once by the restore, once by the test.
    ui.expectMessage("Le fichier wrong.txt est endommagé, il n'est pas restauré.");
    ui.expectMessage("Le fichier wrong.txt est endommagé, il n'est pas restauré.");
    {
      Desarchive reader(ui, 'a');
      ASSERT_EQ(reader.openResult(), OpenResult::Opened);
      for (const auto& e : readAll(reader)) {
        const bool good = e.name != "wrong.txt";
        EXPECT_EQ(reader.ExtractEntry(e.locator, e.name, "c:\\dest\\", 1, &e.status, &e.extra),
                  good ? ExtractResult::Done : ExtractResult::NotCreatable)
            << e.name;
        EXPECT_EQ(reader.TestEntry(e.locator, e.name, &e.status, &e.extra),
                  good ? ExtractResult::Done : ExtractResult::NotCreatable)
            << e.name;
        if (good) {
          EXPECT_TRUE(restored(e.name) == check) << e.name;
        }
      }
    }
    EXPECT_TRUE(restored("wrong.txt") == bytesOf("what was there\n"));
    EXPECT_TRUE(ui.allExpectationsMet());
    // The next round needs a fresh script, and the new object knows nothing of the shelf of disks
    // until it is attached again.
    ui = ScriptedUi();
    shelf->attach(ui);
  }
}

// Restore mode extracts through the opened set, which hands each entry's fields on.
TEST_F(ChecksumReading, TheOpenedSetChecksEveryEntryItExtracts) {
  HandSet set;
  set.entry("good.txt", set.place(1, bytesOf("123456789")), sized(9), "CRC32=cbf43926");
  // The contents differ from the good file's in the last digit only, under the same CRC.
  set.entry("bad.txt", set.place(1, bytesOf("123456780")), sized(9), "CRC32=cbf43926");
  set.finish(1);
  install(set);
  ui.expectMessage("Le fichier bad.txt est endommagé, il n'est pas restauré.");
  {
    OpenedSet opened(ui, 'a');
    ASSERT_TRUE(opened.isOpen());
    ASSERT_EQ(opened.entries().size(), 2u);
    EXPECT_EQ(opened.extract(opened.entries()[0], "c:\\dest\\", true), ExtractResult::Done);
    EXPECT_EQ(opened.extract(opened.entries()[1], "c:\\dest\\", true), ExtractResult::NotCreatable);
  }
  EXPECT_TRUE(restored("good.txt") == bytesOf("123456789"));
  EXPECT_FALSE(present("bad.txt"));
  EXPECT_TRUE(ui.allExpectationsMet());
}

// The end record's checksum covers the catalogue's entry records, whatever the catalogue's
// stored form.
TEST_F(ChecksumReading, ACatalogueThatDoesNotGiveItsCrcIsDamaged) {
  for (const bool right : {true, false}) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::string(right ? "right" : "wrong") + (compress ? " compressed" : " raw"));
      HandSet set;
      set.entry("a.txt", set.place(1, bytesOf("alpha")));
      set.entry("b.txt", set.place(1, bytesOf("beta")));
      // The CRC is taken once both entries are in, over the plain catalogue even when a compressed
      // form is placed. The wrong value is well formed, so it is compared and not passed over as
      // missing.
      set.endExtra = right ? crcField(set.catalogue) : "CRC32=00000000";
      const Where at = compress ? set.place(1, compressedForm(place, set.catalogue), 1)
                                : set.place(1, set.catalogue);
      // The end record is written directly, not through finish(), so that the test can choose the
      // catalogue's stored form.
      set.endRecord(at, {}, "PEnd", set.count);
      install(set);
      if (!right) {
        ui.expectMessage("Le catalogue du backup est endommagé.");
        ui.expectOpenFile(std::nullopt);  // the user gives up
      }
      {
        Desarchive reader(ui, 'a');
        EXPECT_EQ(reader.openResult(), right ? OpenResult::Opened : OpenResult::Cancelled);
        EXPECT_EQ(reader.EntryCount(), right ? 2u : 0u);
      }
      EXPECT_TRUE(ui.allExpectationsMet());
      ui = ScriptedUi();
      shelf->attach(ui);
    }
  }
}

}  // namespace
}  // namespace pavek::test
