/*
 * Writes sets with Archive and reads them back with Desarchive, comparing each restored file with
 * its source bytes. The parameterized test covers the combinations of compression, code and
 * directory tree on very small disks, and two further tests take compressed forms above 4 MiB, on
 * one disk and across several. Writer and reader share the shelf, so each phase attaches its own
 * scripted UI to it, and the writer has to be destroyed before the reader opens the disks. Files
 * are compared after the extractions have ended, including those restored over an existing file
 * and the one a stop must leave alone.
 */
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "desarchive_fixture.h"
#include "engine/archive.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

struct RoundTripCase {
  std::uint8_t compress;
  int protect;
  std::uint16_t tree;
};

// The case's name, so that test output never prints the record's padding bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << "compress " << int{c.compress} << ", protect " << c.protect << ", tree " << c.tree;
}

// GoogleTest needs a distinct name of plain letters and digits for each case; {1, 0, 1} gives
// "CompressedOpenTree".
std::string caseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  return std::string(info.param.compress ? "Compressed" : "Raw") +
         (info.param.protect ? "Protected" : "Open") + (info.param.tree ? "Tree" : "Flat");
}

class DesarchiveRoundTrip : public DesarchiveFixture,
                            public ::testing::WithParamInterface<RoundTripCase> {};

Bytes text(std::size_t n, unsigned seed) {
  static const char* words[] = {"disque ", "fichier ", "backup ", "restore ", "PAVEK ", "\n"};
  Bytes out;
  std::uint32_t x = seed;
  while (out.size() < n) {
    // The same seed gives the same text, as unsigned arithmetic wraps. The word is taken from the
    // upper half because the low bits of such a generator repeat after short periods. Seed 1 gives
    // x = 1103527590, x >> 16 = 16838 and 16838 % 6 = 2, so the text begins with "backup ".
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 6];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  // The loop stops at or beyond n, so the last word may be cut to reach the exact length.
  out.resize(n);
  return out;
}

// Disks of 8 KiB in 512-byte clusters: the sources below need several of them whatever the
// options, and stored forms keep running over from one disk onto the next.
TEST_P(DesarchiveRoundTrip, EverythingWrittenComesBackByteForByte) {
  const RoundTripCase c = GetParam();
  shelf = std::make_unique<DiskShelf>('a', 8192, 512);
  DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
  shelf->attach(ui);

  // Compressible files first: the writer stores every file raw once compression did not pay.
  const std::vector<std::pair<std::string, Bytes>> sources{
      {"src/texts/notes.txt", text(9000, 1)},
      {"src/texts/readme.txt", text(1500, 2)},
      {"src/empty.txt", {}},
      {"src/data/blocks.bin", pattern(2048, 3)},
      {"src/data/noise.bin", pattern(7000, 4)},
      {"src/data/deep/er/tail.bin", pattern(1100, 5)},
      {"src/ro.dat", pattern(900, 6)},
  };
  std::vector<std::string> dosPaths;
  for (const auto& [name, bytes] : sources) {
    place.writeFile(name, bytes);
    std::string dos = "c:\\" + name;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    dosPaths.push_back(dos);
  }
  // The mode has to change before AddFile runs, or the set would record a writable file and the
  // check on S_IWUSR below would fail.
  ASSERT_EQ(::chmod(place.join("src/ro.dat").c_str(), 0444), 0);

  const std::string code = "Mot2Passe";
  {
    ScriptedUi writerUi;
    shelf->attach(writerUi);
    if (c.protect) {
      writerUi.expectInput("Entrez votre code:", code).expectInput("Confirmez votre code:", code);
    }
    Archive archive(writerUi, {.basePath = "a:\\pak.",
                               .driveLetter = 'a',
                               .fileCount = static_cast<std::uint16_t>(sources.size()),
                               .protect = c.protect != 0,
                               .compress = c.compress != 0,
                               .tree = c.tree != 0});
    for (const auto& p : dosPaths) ASSERT_EQ(archive.AddFile(p), AddFileResult::Done) << p;
  }
  // The sources add up to 21548 bytes, which takes three disks of 8192 when stored raw. The
  // assertion makes sure that compressed sets are spread as widely.
  ASSERT_GE(shelf->highest(), 3);
  // The shelf was last attached to writerUi, which ended with the block above, so it must be
  // attached again before the reader prompts.
  shelf->attach(ui);

  if (c.protect) ui.expectInput("Entrez votre code:", code);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), sources.size());
  std::uint32_t total = 0;
  int compressedEntries = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // For "c:\src\empty.txt" the tree form drops the three characters of "c:\" and keeps
    // "src\empty.txt"; the flat form keeps "empty.txt".
    const std::string expected =
        c.tree ? dosPaths[i].substr(3) : dosPaths[i].substr(dosPaths[i].rfind('\\') + 1);
    EXPECT_EQ(entries[i].name, expected);
    total += entries[i].locator.storedLength;
    compressedEntries += entries[i].locator.method == 1;
  }
  // With compression on, one compressed entry is enough, because the writer may store later files
  // raw. With it off there must be none.
  EXPECT_EQ(compressedEntries > 0, c.compress != 0);
  reader.SetTotal(total);

  // Flat sets put all files into one directory, so the base names of the sources must stay
  // distinct or one restored file would replace another.
  auto restoredAs = [&](const std::string& dir, std::size_t i) {
    const std::string& name = sources[i].first;
    return place.join(dir + "/" + (c.tree ? name : name.substr(name.rfind('/') + 1)));
  };

  // The whole set, in catalogue order.
  reader.ShowProgress();
  for (const auto& e : entries)
    EXPECT_EQ(extract(reader, e, c.tree), ExtractResult::Done) << e.name;
  reader.HideProgress();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(TestDirectory::readFile(restoredAs("dest", i)), sources[i].second)
        << sources[i].first;
  }
  struct stat st {};
  // Index 6 is ro.dat, whose missing write permission must come back; index 0 is an ordinary file
  // and must stay writable. Reordering the sources breaks these indices.
  ASSERT_EQ(::stat(restoredAs("dest", 6).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  ASSERT_EQ(::stat(restoredAs("dest", 0).c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);

  // Some of them again, backwards, into another directory.
  fs::create_directories(place.join("again"));
  reader.ShowProgress();
  // Going backwards makes the reader return to data it has already passed, so an extraction may
  // not rely on where the previous one stopped.
  for (std::size_t i : {5u, 3u, 1u, 0u}) {
    EXPECT_EQ(extract(reader, entries[i], c.tree, "c:\\again\\"), ExtractResult::Done)
        << entries[i].name;
  }
  reader.HideProgress();
  for (std::size_t i : {5u, 3u, 1u, 0u}) {
    EXPECT_EQ(TestDirectory::readFile(restoredAs("again", i)), sources[i].second)
        << sources[i].first;
  }
  // Entry 4 was not among those asked for, and reading past its data must not restore it.
  EXPECT_FALSE(fs::exists(restoredAs("again", 4)));
}

// Small compressed forms go through memory, large ones through a temporary file when written
// and are expanded as they are read; either way the bytes come back, also over files that
// are already there.
TEST_F(DesarchiveFixture, SmallAndLargeCompressedFilesComeBack) {
  // One disk of 64 MiB holds both files, which keeps disk changes out of this test.
  shelf = std::make_unique<DiskShelf>('a', 64 << 20, 512);
  DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
  const std::vector<std::pair<std::string, Bytes>> sources{{"large.txt", text(8 << 20, 7)},
                                                           {"small.txt", text(9000, 8)}};
  {
    ScriptedUi writerUi;
    shelf->attach(writerUi);
    writerUi.expectInput("Entrez votre code:", "Clef").expectInput("Confirmez votre code:", "Clef");
    Archive archive(writerUi, {.basePath = "a:\\pak.",
                               .driveLetter = 'a',
                               .fileCount = 2,
                               .protect = true,
                               .compress = true});
    for (const auto& [name, bytes] : sources) {
      place.writeFile(name, bytes);
      ASSERT_EQ(archive.AddFile("c:\\" + name), AddFileResult::Done) << name;
    }
  }
  shelf->attach(ui);
  ui.expectInput("Entrez votre code:", "Clef");
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_GT(entries[0].locator.storedLength, 4u << 20);  // not through memory
  EXPECT_LT(entries[1].locator.storedLength, 4u << 20);
  // The same directory twice is intended: the second round restores over the files of the first.
  for (const char* dir : {"dest", "dest"}) {
    fs::create_directories(place.join(dir));
    reader.ShowProgress();
    for (const auto& e : entries) {
      EXPECT_EQ(e.locator.method, 1);
      EXPECT_EQ(extract(reader, e, 0, std::string("c:\\") + dir + "\\"), ExtractResult::Done);
    }
    reader.HideProgress();
    for (const auto& [name, bytes] : sources) {
      EXPECT_TRUE(TestDirectory::readFile(place.join(std::string(dir) + "/" + name)) == bytes)
          << name;
    }
  }
}

// A large compressed form on several disks is expanded as it is read, with the requests for
// the next disks in the middle; a stop there leaves the former file and nothing beside it.
TEST_F(DesarchiveFixture, ALargeCompressedFormAcrossDisksIsExpandedAsItIsRead) {
  shelf = std::make_unique<DiskShelf>('a', 1457664, 512);
  DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
  const Bytes large = text(8 << 20, 11);
  {
    ScriptedUi writerUi;
    shelf->attach(writerUi);
    Archive archive(writerUi,
                    {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1, .compress = true});
    place.writeFile("large.txt", large);
    ASSERT_EQ(archive.AddFile("c:\\large.txt"), AddFileResult::Done);
  }
  shelf->attach(ui);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].locator.method, 1);
  // More than 4194304 stored bytes cannot fit on two disks of 1457664, which hold 2915328
  // together, so the form reaches at least a third.
  ASSERT_GT(entries[0].locator.storedLength, 4u << 20);
  ASSERT_EQ(entries[0].locator.volume, 1);  // and it ends on a later disk

  auto namesInDest = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(place.join("dest"))) {
      names.push_back(e.path().filename());
    }
    return names;
  };
  fs::create_directories(place.join("dest"));
  place.writeFile("dest/large.txt", "former");
  reader.ShowProgress();
  int pumps = 0;
  // Counting pumps puts the stop at a fixed point of the work instead of a moment in time. If the
  // extraction pumped fewer than 3000 times, it would end as Done and the next check would fail.
  ui.onPump([&] {
    if (++pumps == 3000) ui.requestStop();
  });
  EXPECT_EQ(extract(reader, entries[0], 0), ExtractResult::Stopped);
  EXPECT_EQ(TestDirectory::readFile(place.join("dest/large.txt")), bytesOf("former"));
  // The listing takes in whatever lies in the directory, so a partly written file under another
  // name would show up here.
  EXPECT_EQ(namesInDest(), std::vector<std::string>{"large.txt"});
  ui.onPump({});

  Desarchive again(ui, 'a');
  const auto listed = readAll(again);
  ASSERT_EQ(listed.size(), 1u);
  again.ShowProgress();
  EXPECT_EQ(again.TestEntry(listed[0].locator, listed[0].name, &listed[0].status),
            ExtractResult::Done);
  EXPECT_EQ(extract(again, listed[0], 0), ExtractResult::Done);
  EXPECT_TRUE(TestDirectory::readFile(place.join("dest/large.txt")) == large);
  EXPECT_EQ(namesInDest(), std::vector<std::string>{"large.txt"});
  // The test and the restore each read from disk 1 on to disk 2, which makes two requests whether
  // or not the stopped run got that far.
  EXPECT_GE(std::count_if(ui.prompts().begin(), ui.prompts().end(),
                          [](const Prompt& p) { return p.text == "Veuillez insérer le disk 2."; }),
            2);
}

INSTANTIATE_TEST_SUITE_P(AllOptions, DesarchiveRoundTrip,
                         ::testing::Values(RoundTripCase{0, 0, 0}, RoundTripCase{0, 0, 1},
                                           RoundTripCase{0, 1, 0}, RoundTripCase{0, 1, 1},
                                           RoundTripCase{1, 0, 0}, RoundTripCase{1, 0, 1},
                                           RoundTripCase{1, 1, 0}, RoundTripCase{1, 1, 1}),
                         caseName);

}  // namespace
}  // namespace pavek::test
