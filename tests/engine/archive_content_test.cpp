/*
 * Writes backup sets to disks of a chosen size and checks them byte for byte against a set the
 * test builds itself, or line by line through the log of the progress window. A test creates
 * source files, adds them to an Archive, lets it go out of scope so that the set is finished, and
 * only then reads volumes(). A SetModel is given the same stored forms in the same order, then the
 * catalogue and the end record. The order matters because each entry holds the place where its
 * file's bytes begin.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive_fixture.h"
#include "codec/huffman_codec.h"
#include "engine/archive.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using ArchiveContent = ArchiveFixture;

// Filler that a Huffman code shrinks well, as only two values occur: first + 1 at every index
// divisible by 7, index 0 included, and first elsewhere. For 'a' it begins b a a a a a a b.
// pattern() serves the compression tests as the opposite, content that does not shrink.
Bytes compressible(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + (i % 7 == 0));
  return b;
}

TEST_F(ArchiveContent, ProgressWindowTextsAndGauges) {
  useDisks(8192, 512);  // 7680 bytes free after the identifier
  const auto pa = file("a.bin", pattern(2500, 1));
  source.makeDirectory("dir/sub");
  {
    // The inner scope decides when the set is finished: the catalogue and the end record are
    // written as the Archive is destroyed, so the volumes and the complete log can be read only
    // after the brace.
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2, .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile("c:\\dir\\sub\\"), AddFileResult::Done);
  }
  // The disk gauge is the used share of the 7680 bytes in percent, cut to a whole number: 1024
  // gives 13, 2048 gives 26, 2500 gives 32 (from 32.55), and 2548, with the catalogue, gives 33.
  // The file gauge counts items against fileCount, so the directory takes it to 2 without a block
  // being written.
  const std::vector<std::string> expected{
      "new window",
      "gauge 90 add 209 20,90 232x17 margin 2",
      "gauge 60 add 209 20,60 232x17 margin 2",
      "create",
      "line 2 10,10 Backup en cours ...",
      "show",
      "gauge 60 range 0..100",
      "gauge 60 led 4,80",
      "gauge 60 value 0",
      "gauge 90 range 0..2",
      "gauge 90 value 0",
      // a.bin: three blocks, 1024, 2048 and 2500 bytes of 7680
      "line 1 14,30 Ecriture ...",
      "gauge 60 value 13",
      "repaint",
      "gauge 60 value 26",
      "repaint",
      "gauge 60 value 32",
      "repaint",
      "gauge 60 value 32",
      "gauge 90 value 1",
      "blank 1",
      // the empty-directory item only advances the file gauge
      "gauge 60 value 32",
      "gauge 90 value 2",
      "blank 1",
      // the catalogue: one entry of 48 bytes
      "line 1 14,30 Ecriture ...",
      "gauge 60 value 33",
      "repaint",
  };
  EXPECT_EQ(ui.progressLog(), expected);
  const auto v = volumes();
  ASSERT_EQ(v.size(), 1u);
  // The 2-byte identifier, the file, its 48-byte entry and the 53-byte end record follow each
  // other without gaps. The entry count starts eight bytes before the end.
  EXPECT_EQ(v[0].size(), 2u + 2500 + 48 + 53);
  EXPECT_EQ(get32(v[0], v[0].size() - 8), 1u);  // one entry: the directory item has none
}

TEST_F(ArchiveContent, EntryNamesWithAndWithoutTheTree) {
  // Both passes store the same content and differ only in the entry's name: the bare file name, or
  // with tree set the path below the drive root.
  for (std::uint16_t tree : {0, 1}) {
    useDisks(1 << 20);
    const Bytes content = pattern(100, 5);
    const auto p = file("dir/sub/name.ext", content);
    std::uint16_t id = 0;
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = 1,
                           .tree = tree != 0,
                           .checksums = false});
      // The identifier is asked from the Archive while it lives; the model needs the same value to
      // reproduce the volume.
      id = archive.setIdentifier();
      EXPECT_EQ(archive.AddFile(p), AddFileResult::Done);
    }
    SetModel model(1 << 20, 512, id);
    const Where w = model.add(content, 0);
    const std::string name = tree ? "dir\\sub\\name.ext" : "name.ext";
    // The end record carries the status of the catalogue's file, whose times the test cannot
    // predict. The model therefore gets 30 zero bytes there, and adoptEndStatus takes the actual
    // ones over before the comparison. Its last argument follows the length of the code: 0 here, 3
    // for a set protected with Kx9.
    model.end({}, model.add(entryBytes(name, w, status(p)), 0), Bytes(30, 0), 1);
    auto actual = volumes();
    adoptEndStatus(model.volumes, actual, 0);
    expectVolumes(actual, model.volumes);
  }
}

// Each file is compressed by itself, but the catalogue as a whole: the entries are joined first
// and make one stored form. wa and wb describe the compressed bytes, while the status in each
// entry is still that of the source file.
TEST_F(ArchiveContent, CompressedSetCompressesItsCatalogueToo) {
  useDisks(1 << 20);
  const Bytes a = compressible(5000, 'a'), b = compressible(3000, 'x');
  const auto pa = file("a.txt", a), pb = file("b.txt", b);
  const std::uint16_t id = writeSet({.basePath = "a:\\pak.",
                                     .driveLetter = 'a',
                                     .fileCount = 2,
                                     .compress = true,
                                     .checksums = false},
                                    {pa, pb});
  TestDirectory scratch;
  const Bytes ca = compressedForm(scratch, a), cb = compressedForm(scratch, b);
  // Method 1 is only right if the compressed form is shorter. Without this check, a change to the
  // filler could turn the test into one of the raw case.
  ASSERT_LT(ca.size(), a.size());
  SetModel model(1 << 20, 512, id);
  const Where wa = model.add(ca, 1), wb = model.add(cb, 1);
  const Bytes catalogue =
      concat({entryBytes("a.txt", wa, status(pa)), entryBytes("b.txt", wb, status(pb))});
  model.end({}, model.add(compressedForm(scratch, catalogue), 1), Bytes(30, 0), 2);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

// One file that fails to shrink ends compression for the rest of the set. b.txt would shrink, yet
// it is stored with method 0; a.txt, written earlier, keeps method 1.
TEST_F(ArchiveContent, FirstFileThatDoesNotShrinkTurnsCompressionOff) {
  useDisks(1 << 20);
  const Bytes a = compressible(5000, 'a'), r = pattern(3000, 9), b = compressible(4000, 'q');
  const auto pa = file("a.txt", a), pr = file("r.bin", r), pb = file("b.txt", b);
  const std::uint16_t id = writeSet({.basePath = "a:\\pak.",
                                     .driveLetter = 'a',
                                     .fileCount = 3,
                                     .compress = true,
                                     .checksums = false},
                                    {pa, pr, pb});
  TestDirectory scratch;
  SetModel model(1 << 20, 512, id);
  const Where wa = model.add(compressedForm(scratch, a), 1);
  const Where wr = model.add(r, 0);
  const Where wb = model.add(b, 0);  // raw without a try
  const Bytes catalogue =
      concat({entryBytes("a.txt", wa, status(pa)), entryBytes("r.bin", wr, status(pr)),
              entryBytes("b.txt", wb, status(pb))});
  model.end({}, model.add(catalogue, 0), Bytes(30, 0), 3);  // and the catalogue raw
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
  const auto& log = ui.progressLog();
  // Only a.txt and r.bin were tried. The stored bytes alone could not show this, as a failed try
  // also ends up raw.
  EXPECT_EQ(std::count(log.begin(), log.end(), "line 1 14,30 Compression  ..."), 2);
}

TEST_F(ArchiveContent, CompressionLinesAndGaugesInOrder) {
  useDisks(1 << 20);
  const auto pa = file("a.txt", compressible(5000, 'a'));  // shrinks to one block
  const auto pr = file("r.bin", pattern(1000, 9));         // does not shrink
  {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 2,
                         .compress = true,
                         .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pr), AddFileResult::Done);
  }
  const auto& log = ui.progressLog();
  // The lines before the first compression belong to the window's setup, so the comparison starts
  // here.
  const auto first = std::find(log.begin(), log.end(), "line 1 14,30 Compression  ...");
  ASSERT_NE(first, log.end());
  const std::vector<std::string> expected{
      // a.txt, stored compressed
      "line 1 14,30 Compression  ...",
      "repaint",
      "line 1 14,30 Ecriture ...",
      "gauge 60 value 0",
      "repaint",
      "blank 1",
      "gauge 60 value 0",
      "gauge 90 value 1",
      "blank 1",
      // r.bin, tried and stored raw
      "line 1 14,30 Compression  ...",
      "repaint",
      "line 1 14,30 Ecriture ...",
      "gauge 60 value 0",
      "repaint",
      "gauge 60 value 0",
      "gauge 90 value 2",
      "blank 1",
      // the catalogue, raw since r.bin
      "line 1 14,30 Ecriture ...",
      "gauge 60 value 0",
      "repaint",
  };
  EXPECT_EQ(std::vector<std::string>(first, log.end()), expected);
}

// An empty file cannot become shorter, so it counts as one that did not shrink, and a.txt and the
// catalogue after it are raw. It still gets an entry, unlike an empty directory.
TEST_F(ArchiveContent, ZeroLengthFileGetsAnEntryAndEndsCompression) {
  useDisks(1 << 20);
  const Bytes a = compressible(5000, 'a');
  const auto pe = file("empty", Bytes{}), pa = file("a.txt", a);
  const std::uint16_t id = writeSet({.basePath = "a:\\pak.",
                                     .driveLetter = 'a',
                                     .fileCount = 2,
                                     .compress = true,
                                     .checksums = false},
                                    {pe, pa});
  SetModel model(1 << 20, 512, id);
  const Where we = model.add(Bytes{}, 0);
  // Disk 1, offset 2 (right behind the identifier), length 0, method 0. The file takes no bytes,
  // so a.txt begins at the same offset.
  EXPECT_EQ(we, (Where{1, 2, 0, 0}));
  const Where wa = model.add(a, 0);
  const Bytes catalogue =
      concat({entryBytes("empty", we, status(pe)), entryBytes("a.txt", wa, status(pa))});
  model.end({}, model.add(catalogue, 0), Bytes(30, 0), 2);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

// The scrambling starts afresh with each stored form, the catalogue's included, so the model can
// scramble each one whole and then lay them one after another. The 7000 bytes of content do not
// fit on one 4096-byte disk; a disk change must not restart the scrambling, or the volumes would
// differ from the model.
TEST_F(ArchiveContent, ProtectedSetAcrossDisksIsScrambledFromEachStoredFormsStart) {
  useDisks(4096, 512);
  const std::string code = "Kx9";
  const Bytes a = pattern(1000, 1), b = pattern(2500, 2), c = pattern(3500, 3);
  const auto pa = file("a.bin", a), pb = file("b.bin", b), pc = file("c.bin", c);
  ui.expectInput("Entrez votre code:", std::nullopt);  // Cancel asks again
  ui.expectInput("Entrez votre code:", code);
  ui.expectInput("Confirmez votre code:", code);
  const std::uint16_t id = writeSet({.basePath = "a:\\pak.",
                                     .driveLetter = 'a',
                                     .fileCount = 3,
                                     .protect = true,
                                     .checksums = false},
                                    {pa, pb, pc});
  ASSERT_EQ(ui.prompts().size() >= 2, true);
  // The first two prompts both ask for the code, since a cancelled request is repeated before any
  // confirmation is asked for.
  for (int i = 0; i < 2; ++i) {
    const Prompt& p = ui.prompts()[i];
    EXPECT_EQ(p.kind, Prompt::Kind::Input);
    EXPECT_EQ(p.caption, "Cryptage");
    EXPECT_TRUE(p.secret);
    // The box takes a longer code than the set keeps, so that one is refused, not cut.
    EXPECT_EQ(p.maxChars, 254);
  }
  SetModel model(4096, 512, id);
  const Where wa = model.add(scrambled(a, code), 0);
  const Where wb = model.add(scrambled(b, code), 0);
  const Where wc = model.add(scrambled(c, code), 0);
  const Bytes catalogue =
      concat({entryBytes("a.bin", wa, status(pa)), entryBytes("b.bin", wb, status(pb)),
              entryBytes("c.bin", wc, status(pc))});
  const Where wcat = model.add(scrambled(catalogue, code), 0);
  // 3 * 'K' = 0xE1, 3 * 'x' = 0x68, 3 * '9' = 0xAB (mod 256)
  model.end({0xE1, 0x68, 0xAB}, wcat, Bytes(30, 0), 3);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 3);
  expectVolumes(actual, model.volumes);
  ASSERT_FALSE(actual.empty());
  // The field ten bytes before the end holds the length of the end record: 53 bytes plus the
  // code's, which makes 56 for Kx9.
  EXPECT_EQ(get16(actual.back(), actual.back().size() - 10), 56);
}

// A confirmation that differs starts over; the set then carries the code typed twice: its end
// record is 2 + 53 bytes long.
TEST_F(ArchiveContent, ANewCodeIsTypedTwice) {
  useDisks(1 << 20);
  const auto pa = file("a.bin", pattern(700, 5));
  // Two codes that differ are both dropped, and the dialog begins again with the first question. A
  // cancelled confirmation repeats only the confirmation and keeps the code already typed.
  ui.expectInput("Entrez votre code:", std::string("k1"))
      .expectInput("Confirmez votre code:", std::string("k2"))
      .expectMessage("Les deux codes ne sont pas identiques : recommencez.")
      .expectInput("Entrez votre code:", std::string("k1"))
      .expectInput("Confirmez votre code:", std::nullopt)  // Cancel asks again
      .expectInput("Confirmez votre code:", std::string("k1"));
  writeSet({.basePath = "a:\\pak.",
            .driveLetter = 'a',
            .fileCount = 1,
            .protect = true,
            .checksums = false},
           {pa});
  EXPECT_TRUE(ui.allExpectationsMet());
  // A prompt that is neither an input nor a message, such as a disk request, is passed over.
  for (const Prompt& p : ui.prompts()) {
    if (p.kind == Prompt::Kind::Input) {
      EXPECT_EQ(p.maxChars, 254);
    } else if (p.kind == Prompt::Kind::Message) {
      EXPECT_EQ(p.caption, "Cryptage");
    }
  }
  const auto actual = volumes();
  ASSERT_EQ(actual.size(), 1u);
  EXPECT_EQ(get16(actual.back(), actual.back().size() - 10), 55);
}

TEST_F(ArchiveContent, ProtectionWithAnEmptyCodeIsAnUnprotectedSet) {
  useDisks(1 << 20);
  const Bytes a = pattern(1500, 7);
  const auto pa = file("a.bin", a);
  // Unlike Cancel, which is std::nullopt, an answer without characters is accepted, and no
  // confirmation follows. The content is then stored as it is, and the end record has no code
  // bytes.
  ui.expectInput("Entrez votre code:", std::string());
  const std::uint16_t id = writeSet({.basePath = "a:\\pak.",
                                     .driveLetter = 'a',
                                     .fileCount = 1,
                                     .protect = true,
                                     .checksums = false},
                                    {pa});
  SetModel model(1 << 20, 512, id);
  const Where w = model.add(a, 0);
  model.end({}, model.add(entryBytes("a.bin", w, status(pa)), 0), Bytes(30, 0), 1);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

// The bytes already written stay on the disk, but the file gets no entry and the count in the end
// record is 1. The catalogue lies behind those bytes, so the model has to add them too, or its
// offsets would differ.
TEST_F(ArchiveContent, StopInTheMiddleOfAFileDropsItsEntry) {
  useDisks(1 << 20);
  const Bytes a = pattern(3000, 1), b = pattern(10000, 2), c = pattern(2000, 3);
  const auto pa = file("a.bin", a), pb = file("b.bin", b), pc = file("c.bin", c);
  std::uint16_t id = 0;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 3, .checksums = false});
    id = archive.setIdentifier();
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    // Raw writing pumps once for each 1024-byte block, so the third pump from here falls in the
    // third block. That block still counts as written, which is why the model keeps 3072 bytes of
    // b.bin.
    const int stopAt = ui.pumpCount() + 3;  // the third block of b.bin
    ui.onPump([&] {
      if (ui.pumpCount() == stopAt) ui.requestStop();
    });
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Stop);
    // The stop outlasts the file it interrupted: c.bin is answered with Stop too and writes
    // nothing.
    EXPECT_EQ(archive.AddFile(pc), AddFileResult::Stop);
  }
  SetModel model(1 << 20, 512, id);
  const Where wa = model.add(a, 0);
  model.add(Bytes(b.begin(), b.begin() + 3 * 1024), 0);  // left behind as dead space
  model.end({}, model.add(entryBytes("a.bin", wa, status(pa)), 0), Bytes(30, 0), 1);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

// A stop during compression ends the compression at once: the item is dropped, nothing of it
// reaches the disk, and the set is finished with the items before it.
TEST_F(ArchiveContent, StopDuringCompressionEndsItEarlyAndDropsTheItem) {
  useDisks(1 << 20);
  const Bytes a = compressible(5000, 'a');
  const auto pa = file("a.txt", a), pb = file("b.txt", compressible(8 << 20, 'b'));
  std::uint16_t id = 0;
  // -1 means that no stop was requested yet. The hook sets 0 with the request and counts each
  // later pump, so 0 at the end says that the codec did not pump again.
  int pumpsAfterStop = -1;
  {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 2,
                         .compress = true,
                         .checksums = false});
    id = archive.setIdentifier();
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    const std::size_t before = ui.progressLog().size();
    ui.onPump([&] {
      // This branch has to come first: the log does not grow after the stop, so the condition
      // below would stay true and set the count back to 0 at each pump.
      if (pumpsAfterStop >= 0) {
        ++pumpsAfterStop;
      } else if (ui.progressLog().back() == "repaint" &&
                 ui.progressLog().size() == before + 2) {  // right after "Compression  ..."
        ui.requestStop();
        pumpsAfterStop = 0;
      }
    });
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Stop);
    // The hook is removed before the Archive goes: writing the catalogue pumps as well, and those
    // pumps would be counted as the codec's.
    ui.onPump({});
    EXPECT_EQ(std::vector<std::string>(ui.progressLog().begin() + static_cast<long>(before),
                                       ui.progressLog().end()),
              (std::vector<std::string>{"line 1 14,30 Compression  ...", "repaint"}));
  }
  // Coding 8 MiB would pump more than two hundred times.
  EXPECT_EQ(pumpsAfterStop, 0);
  TestDirectory scratch;
  SetModel model(1 << 20, 512, id);
  const Where wa = model.add(compressedForm(scratch, a), 1);
  const Bytes catalogue = entryBytes("a.txt", wa, status(pa));
  // The stop drops the item but does not switch compression off, so the catalogue is still stored
  // with method 1.
  model.end({}, model.add(compressedForm(scratch, catalogue), 1), Bytes(30, 0), 1);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

// A stopped item still reaches the end of AddFile: the disk gauge is set again, the file gauge
// steps on and line 1 is blanked before the answer 1. Later items do nothing.
TEST_F(ArchiveContent, AStoppedFileStillEndsItsItemInTheWindow) {
  for (std::uint8_t compress : {0, 1}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    // Both passes share one ui whose log goes on growing, so each pass remembers where its own
    // lines start.
    const std::size_t from = ui.progressLog().size();
    useDisks(65536, 512);  // 65024 bytes free after the identifier
    // b.txt compresses to more than three blocks; raw it is 40 blocks.
    const auto pa = file("a.txt", compressible(5000, 'a'));
    const auto pb = file("b.txt", compressible(40000, 'b'));
    const auto pc = file("c.txt", compressible(3000, 'c'));
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = 3,
                           .compress = compress != 0,
                           .checksums = false});
      EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
      // During the third block of b.txt's stored form: the codec pumps too, so the blocks
      // are counted from the "Ecriture ..." line on.
      const std::size_t before = ui.progressLog().size();
      int blocks = 0;
      // Because of &&, ++blocks runs only once the writing line is found. The search starts at
      // before, so the writing line of a.txt cannot match.
      ui.onPump([&] {
        const auto& now = ui.progressLog();
        if (std::find(now.begin() + static_cast<long>(before), now.end(),
                      "line 1 14,30 Ecriture ...") != now.end() &&
            ++blocks == 3) {
          ui.requestStop();
        }
      });
      EXPECT_EQ(archive.AddFile(pb), AddFileResult::Stop);
      EXPECT_EQ(archive.AddFile(pc), AddFileResult::Stop);
      ui.onPump({});
    }
    const std::vector<std::string> log(ui.progressLog().begin() + static_cast<long>(from),
                                       ui.progressLog().end());
    // The catalogue's stored form starts with the last "Ecriture ..." line.
    auto end = std::find(log.rbegin(), log.rend(), "line 1 14,30 Ecriture ...").base() - 1;
    // end stands on the catalogue's writing line. In the compressed pass two compression lines
    // come just before it; they are checked and cut off, so that b.txt's lines are the last ones
    // before end.
    if (compress) {
      // c.txt is still compressed before the flag is looked at, as the steps go.
      ASSERT_GE(end - log.begin(), 2);
      EXPECT_EQ(std::vector<std::string>(end - 2, end),
                (std::vector<std::string>{"line 1 14,30 Compression  ...", "repaint"}));
      end -= 2;
    }
    // The search runs backwards from end to the last repaint of b.txt. On a reverse iterator, + 1
    // is the line before it in the log, and base() is the line after it, where the tail begins.
    const auto lastBlock = std::find(std::make_reverse_iterator(end), log.rend(), "repaint");
    ASSERT_NE(lastBlock, log.rend());
    ASSERT_NE(lastBlock + 1, log.rend());
    const std::string blockGauge = *(lastBlock + 1);  // set just before that repaint
    const std::vector<std::string> tail(lastBlock.base(), end);
    std::vector<std::string> expected;
    if (compress) expected.push_back("blank 1");  // after the compressed copy was written
    // The gauge value comes twice, with the last block and again at the item's end, because
    // nothing was written in between. The file gauge goes to 2 although b.txt is dropped.
    expected.insert(expected.end(), {blockGauge, "gauge 90 value 2", "blank 1"});
    EXPECT_EQ(tail, expected);
    // Raw: 5000 + 3 * 1024 bytes of 65024.
    if (!compress) {
      // 8072 * 100 / 65024 is 12.4, cut to 12.
      EXPECT_EQ(blockGauge, "gauge 60 value 12");
    }
    // c.txt comes after the stop and does not move the file gauge, though three files were
    // announced.
    EXPECT_EQ(std::count(log.begin(), log.end(), "gauge 90 value 3"), 0);
  }
}

// The end record's status part is that of the file whose bytes became the catalogue's stored
// form: a regular, readable, writable file of exactly the stored length.
TEST_F(ArchiveContent, EndRecordCarriesTheStatusOfTheCatalogueFile) {
  for (std::uint8_t compress : {0, 1}) {
    SCOPED_TRACE(compress ? "compressed" : "raw");
    useDisks(1 << 20);
    const auto pa = file("a.txt", compressible(5000, 'a'));
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = 1,
                           .compress = compress != 0,
                           .checksums = false});
      EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    }
    const auto v = volumes();
    ASSERT_EQ(v.size(), 1u);
    const Bytes& last = v[0];
    ASSERT_GE(last.size(), 2u + 53);
    // Without a code the end record is the last 53 bytes. Behind its first 2 bytes come 11 that
    // locate the catalogue, with the length at 6 and the method at 10, then the 30-byte status and
    // 10 more bytes: 2 + 11 + 30 + 10 = 53.
    const std::size_t record = last.size() - 53;
    const std::size_t status = record + 2 + 11;
    EXPECT_EQ(last[record + 2 + 10], compress);                      // Method
    const std::uint32_t storedLength = get32(last, record + 2 + 6);  // of the catalogue
    // 0x8000 marks a regular file and 0x180 its owner's right to read and write. The mask leaves
    // out the rights of group and others, which can vary with the umask.
    EXPECT_EQ(get16(last, status + 4) & 0x8180, 0x8180);             // st_mode
    EXPECT_EQ(get16(last, status + 6), 1);                           // st_nlink
    // In the compressed pass the stored length is that of the compressed bytes, so equality shows
    // that the status is not that of the plain catalogue.
    EXPECT_EQ(get32(last, status + 14), storedLength);               // st_size
    EXPECT_EQ(get32(last, status + 18), get32(last, status + 22));   // the three times agree
    EXPECT_EQ(get32(last, status + 22), get32(last, status + 26));
  }
}

TEST_F(ArchiveContent, ItemsTheFormatCannotHoldAreRefusedAsNotAccessible) {
  useDisks(1 << 20);
  // Entry names of 79 bytes fit, 80 do not.
  const std::string dir(40, 'd');
  // 40 + 1 + 38 = 79 bytes fit, 40 + 1 + 39 = 80 do not. The folder counts towards the limit
  // because both sets are written with tree.
  const auto fits = file(dir + "/" + std::string(38, 'f'), pattern(10, 1));
  const auto tooLong = file(dir + "/" + std::string(39, 'f'), pattern(10, 2));
  // 4 GiB, sparse.
  const std::string huge = source.join("huge.bin");
  {
    std::FILE* f = std::fopen(huge.c_str(), "wb");
    std::fclose(f);
  }
  // truncate sets the length without writing data. 2^32 is one more than a 32-bit length can hold.
  ASSERT_EQ(::truncate(huge.c_str(), 1LL << 32), 0);
  // A named pipe has a status but cannot be read as a file.
  ASSERT_EQ(::mkfifo(source.join("pipe").c_str(), 0644), 0);
  std::uint16_t id = 0;
  for (std::uint8_t compress : {0, 1}) {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 5,
                         .compress = compress != 0,
                         .tree = true,
                         .checksums = false});
    // Each pass writes over id, so the model below is built for the second set, the one with
    // compression on.
    id = archive.setIdentifier();
    EXPECT_EQ(archive.AddFile(tooLong), AddFileResult::NotAccessible);
    EXPECT_EQ(archive.AddFile("c:\\huge.bin"), AddFileResult::NotAccessible);
    EXPECT_EQ(archive.AddFile("c:\\pipe"), AddFileResult::NotAccessible);
    // A missing file is answered with Stop rather than NotAccessible, yet this does not end the
    // set: the next AddFile still returns Done.
    EXPECT_EQ(archive.AddFile("c:\\missing.txt"), AddFileResult::Stop);  // no status at all
    EXPECT_EQ(archive.AddFile(fits), AddFileResult::Done);
  }
  // The second set overwrote the first; it holds only the file that fits, stored raw because
  // ten bytes do not shrink.
  SetModel model(1 << 20, 512, id);
  const Where w = model.add(pattern(10, 1), 0);
  // substr(3) cuts off the drive and its backslash, as the entry holds only the path below them.
  model.end({}, model.add(entryBytes(fits.substr(3), w, status(fits)), 0), Bytes(30, 0), 1);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

}  // namespace
}  // namespace pavek::test
