/*
 * Checks that an entry which cannot be restored properly is reported and leaves the destination as
 * it was. Sets are built by hand with wrong lengths, damaged or missing data, an unknown method or
 * names without a file name, then opened and their entries restored, in several tests also checked
 * by TestEntry, which expands without writing. The messages are scripted in the order of those
 * calls, so a restore followed by a test of the same bad entry needs two. Former files, leftover
 * temporary names and the reader's LastFailure are examined afterwards, and sound entries in some
 * of the sets show that the reader still works.
 */
#include <algorithm>

#include "desarchive_fixture.h"
#include "file_size_limit.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using DesarchiveSafety = DesarchiveFixture;

std::string damagedText(const std::string& name) {
  return "Le fichier " + name + " est endommagé, il n'est pas restauré.";
}

// What the destination holds besides the restored files: nothing, once every restore ended.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 can match only at the start, so this is a prefix test: ".pavek-1" is
    // collected, "a.pavek-1" is not. The walk is recursive because restored trees have
    // subdirectories.
    if (name.rfind(".pavek-", 0) == 0) out.push_back(name);
  }
  return out;
}

TEST_F(DesarchiveSafety, NamesThatDifferOnlyInCaseStayApart) {
  HandSet set;
  set.entry("docs\\README.TXT", set.place(1, bytesOf("upper")));
  set.entry("docs\\ReadMe.Txt", set.place(1, bytesOf("mixed!")));
  set.entry("docs\\readme.txt", set.place(1, bytesOf("lower..")));
  set.entry("Docs\\other.txt", set.place(1, bytesOf("another directory")));
  set.finish(1);
  install(set);
  // The destination is found ignoring case, as anything that exists is.
  fs::create_directories(place.join("Target"));
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  for (const auto& e : entries) {
    EXPECT_EQ(extract(reader, e, 1, "c:\\target\\"), ExtractResult::Done) << e.name;
  }
  const std::string root = place.join("Target/");
  EXPECT_EQ(TestDirectory::readFile(root + "docs/README.TXT"), bytesOf("upper"));
  EXPECT_EQ(TestDirectory::readFile(root + "docs/ReadMe.Txt"), bytesOf("mixed!"));
  EXPECT_EQ(TestDirectory::readFile(root + "docs/readme.txt"), bytesOf("lower.."));
  EXPECT_EQ(TestDirectory::readFile(root + "Docs/other.txt"), bytesOf("another directory"));
  EXPECT_FALSE(fs::exists(place.join("target")));
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "docs"), fs::directory_iterator()), 3);
}

TEST_F(DesarchiveSafety, ALengthThatDiffersFromTheStatusIsDamage) {
  HandSet set;
  // "abc" expands to three bytes; the status says two, or four.
  set.entry("short.txt", set.place(1, kAbcCompressed, 1), sized(2));
  set.entry("long.txt", set.place(1, kAbcCompressed, 1), sized(4));
  set.entry("raw.txt", set.place(1, bytesOf("five!")), sized(6));
  set.entry("right.txt", set.place(1, kAbcCompressed, 1), sized(3));
  set.finish(1);
  install(set);
  place.writeFile("dest/long.txt", "kept as it was");
  // The messages alternate by entry, restore then test, because the loop below calls extract and
  // TestEntry in turn for each of them.
  for (const char* n : {"short.txt", "long.txt", "raw.txt"}) {
    ui.expectMessage(damagedText(n));  // restoring
    ui.expectMessage(damagedText(n));  // testing
  }
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::NotCreatable) << entries[i].name;
    // Read between the two calls, so the value belongs to the restore and not to the test that
    // follows.
    EXPECT_EQ(reader.LastFailure(), EntryFailure::Damaged);
    EXPECT_EQ(reader.TestEntry(entries[i].locator, entries[i].name, &entries[i].status),
              ExtractResult::NotCreatable);
  }
  // The same compressed bytes with the matching length of 3 are restored, so it is the length
  // alone that made the first two fail.
  EXPECT_EQ(extract(reader, entries[3]), ExtractResult::Done);
  EXPECT_FALSE(present("short.txt"));
  EXPECT_EQ(restored("long.txt"), bytesOf("kept as it was"));
  EXPECT_FALSE(present("raw.txt"));
  EXPECT_EQ(restored("right.txt"), bytesOf("abc"));
  EXPECT_TRUE(leftovers(place.join("dest")).empty());
}

// Forms too large for memory are expanded on a worker as they are read, across a disk too:
// one damaged in its middle (an end code where "aaaa" was) is told as damage and keeps the
// file it would replace, the same one whole comes back, and the entries after both are
// restored.
TEST_F(DesarchiveSafety, ALargeCompressedFormDamagedInItsMiddleIsDamage) {
  // The table of "abc" (a=00, b=01, c=10, end=11), then bytes of 00 (four a's each), then
  // an end code.
  constexpr std::size_t kCodes = 5 << 20;
  // Leaving out the last byte keeps the table and drops the coded "abc", so that other codes can
  // follow the same table.
  Bytes whole(kAbcCompressed.begin(), kAbcCompressed.end() - 1);
  whole.insert(whole.end(), kCodes, 0x00);
  whole.push_back(0xC0);
  Bytes damaged = whole;
  // The middle lies among the 0x00 bytes. 0xC0 starts with the bits 11, the end code, so the
  // expansion ends after roughly half of the 4 * 5242880 = 20971520 bytes that the status
  // promises.
  damaged[whole.size() / 2] = 0xC0;
  const auto expandedLength = static_cast<std::int32_t>(4 * kCodes);

  HandSet set(0x4242, 3);
  set.entry("before.txt", set.place(1, bytesOf("before")));
  set.entry("damaged.txt", set.place(1, damaged, 1), sized(expandedLength));
  // The first 3 MiB go on disk 2 and the rest on disk 3, so this expansion has to go on across a
  // disk change.
  set.entry("whole.txt", set.split(2, whole, 3 << 20, 1), sized(expandedLength));
  set.entry("after.txt", set.place(3, bytesOf("after")));
  set.finish(3);
  install(set);
  place.writeFile("dest/damaged.txt", "former");
  ui.expectMessage(damagedText("damaged.txt"));  // restoring
  ui.expectMessage(damagedText("damaged.txt"));  // testing
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 4u);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
  EXPECT_EQ(extract(reader, entries[1]), ExtractResult::NotCreatable);
  EXPECT_EQ(reader.LastFailure(), EntryFailure::Damaged);
  EXPECT_EQ(reader.TestEntry(entries[1].locator, entries[1].name, &entries[1].status),
            ExtractResult::NotCreatable);
  EXPECT_EQ(extract(reader, entries[2]), ExtractResult::Done);
  EXPECT_EQ(reader.TestEntry(entries[2].locator, entries[2].name, &entries[2].status),
            ExtractResult::Done);
  // The last entry lies behind the tail of whole.txt on disk 3 and shows that neither the damage
  // nor the tests in between upset the reader's later positioning.
  EXPECT_EQ(extract(reader, entries[3]), ExtractResult::Done);
  EXPECT_EQ(restored("before.txt"), bytesOf("before"));
  EXPECT_EQ(restored("damaged.txt"), bytesOf("former"));
  EXPECT_TRUE(restored("whole.txt") == Bytes(4 * kCodes, 'a'));
  EXPECT_EQ(restored("after.txt"), bytesOf("after"));
  EXPECT_TRUE(leftovers(place.join("dest")).empty());
}

TEST_F(DesarchiveSafety, AFailedRawEntryKeepsTheFileItWouldReplace) {
  HandSet set(0x5151, 2);
  const Bytes m = pattern(3000, 6);
  set.entry("cut.bin", set.split(1, m, 2048));  // its tail is lost with disk 2's end
  set.entry("far.bin", Where{7, 2, 5, 0});      // no disk 7 in a set of two
  set.entry("fine.txt", set.place(2, bytesOf("fine")));
  set.finish(2);
  // The split put 2048 bytes of cut.bin on disk 1 and 952 on disk 2. Taking 100 from the end of
  // disk 1 leaves 1948 + 952 = 2900 of the 3000 that the catalogue promises. It has to happen
  // before install, which puts the volumes on the shelf.
  set.volumes[0].erase(set.volumes[0].end() - 100, set.volumes[0].end());
  install(set);
  place.writeFile("dest/cut.bin", "old cut");
  place.writeFile("dest/far.bin", "old far");
  ui.expectMessage(damagedText("cut.bin"));
  ui.expectMessage(damagedText("far.bin"));
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 3u);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
  EXPECT_EQ(extract(reader, entries[1]), ExtractResult::NotCreatable);
  EXPECT_EQ(restored("cut.bin"), bytesOf("old cut"));
  EXPECT_EQ(restored("far.bin"), bytesOf("old far"));
  EXPECT_TRUE(leftovers(place.join("dest")).empty());
}

TEST_F(DesarchiveSafety, AStopLeavesTheFormerFileAndNothingBeside) {
  for (std::uint8_t method : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(method));
    ScriptedUi local;
    shelf->attach(local);
    HandSet set;
    const Bytes big = longStoredForm(method);
    set.entry("big.bin", set.place(1, big, method));
    set.finish(1);
    install(set);
    place.writeFile("dest/big.bin", "former");
    Desarchive reader(local, 'a');
    const auto entries = readAll(reader);
    reader.ShowProgress();
    // Set only once the set is open and the window shown, so the stop cannot fall before the
    // extraction.
    stopAtFifthPump(local);
    EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Stopped);
    EXPECT_EQ(restored("big.bin"), bytesOf("former"));
    EXPECT_TRUE(leftovers(place.join("dest")).empty());
  }
}

TEST_F(DesarchiveSafety, ATestWritesNothingAndNeedsTheTemporaryDirectoryForOneEntryOnly) {
  HandSet set;
  set.entry("dir\\abc.txt", set.place(1, kAbcCompressed, 1), sized(3));
  set.entry("raw.bin", set.place(1, pattern(5000, 3)));
  set.finish(1);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  for (const auto& e : entries) {
    EXPECT_EQ(reader.TestEntry(e.locator, e.name, &e.status), ExtractResult::Done) << e.name;
  }
  EXPECT_TRUE(fs::is_empty(place.join("dest")));
  EXPECT_TRUE(fs::is_empty(place.join("tmp")) ||
              std::distance(fs::directory_iterator(place.join("tmp")),
                            fs::directory_iterator()) == 1);  // the catalogue work file
  // A compressed entry is expanded in memory only: no room to write anything is no matter.
  {
    // The entry expands to 3 bytes, one more than a file may now hold, so writing the result to a
    // file would fail.
    FileSizeLimit limit(2);
    EXPECT_EQ(reader.TestEntry(entries[0].locator, entries[0].name, &entries[0].status),
              ExtractResult::Done);
  }
  EXPECT_EQ(reader.LastFailure(), EntryFailure::None);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(DesarchiveSafety, ACatalogueOfUnknownMethodIsADamagedCatalogue) {
  HandSet set;
  set.entry("a.txt", set.place(1, bytesOf("alpha")));
  Where at = set.place(1, set.catalogue);
  // The catalogue is stored raw and its bytes are intact; only the method in the end record is
  // wrong, since the entries in these tests use 0 and 1.
  at.method = 2;
  set.endRecord(at, {}, "PEnd", set.count);
  install(set);
  ui.expectMessage("Le catalogue du backup est endommagé.");
  ui.expectOpenFile(std::nullopt);  // the user gives up
  Desarchive reader(ui, 'a');
  // The result is that of the user's last answer, the cancelled dialog, and not of the damage
  // reported before it.
  EXPECT_EQ(reader.openResult(), OpenResult::Cancelled);
  EXPECT_EQ(reader.EntryCount(), 0u);
  EXPECT_TRUE(ui.allExpectationsMet());
}

// An entry with data whose name gives no file name would be restored as nothing: it is named
// as not restored, with the tree and without it, and in a test. A directory entry (a name
// ending in a backslash, no data) still only makes its directories.
TEST_F(DesarchiveSafety, AnEntryWithDataButNoFileNameIsNotRestored) {
  const std::vector<std::string> nameless = {".", "", "\\", "sub\\.", "sub\\", ".\\."};
  HandSet set;
  for (std::size_t i = 0; i < nameless.size(); ++i) {
    set.entry(nameless[i], set.place(1, bytesOf("data " + std::to_string(i))));
  }
  // A zero length with the offset at the present end of the volume makes an entry without data.
  // The name "." is refused even so, while "made\" below is accepted as a directory; "sub\" above
  // carries data and is therefore refused.
  set.entry(".", Where{1, static_cast<std::uint32_t>(set.volumes[0].size()), 0, 0});
  set.entry("made\\", Where{1, static_cast<std::uint32_t>(set.volumes[0].size()), 0, 0});
  set.entry("kept.txt", set.place(1, bytesOf("kept")));
  set.finish(1);
  install(set);
  for (const int tree : {1, 0}) {
    SCOPED_TRACE(tree);
    // The bound is inclusive: indices 0 to 5 are the nameless entries and 6 is the extra "."
    // without data. That makes 7 entries with two messages each, the 14 notices counted below.
    // Indices 7 and 8 are "made\" and "kept.txt".
    for (std::size_t i = 0; i <= nameless.size(); ++i) {
      const std::string name = i < nameless.size() ? nameless[i] : ".";
      const std::string text =
          "L'entrée « " + name + " » ne donne aucun nom de fichier, elle n'est pas restaurée.";
      ui.expectMessage(text);  // restoring
      ui.expectMessage(text);  // testing
    }
    {
      Desarchive reader(ui, 'a');
      const auto entries = readAll(reader);
      ASSERT_EQ(entries.size(), nameless.size() + 3);
      reader.ShowProgress();
      for (std::size_t i = 0; i <= nameless.size(); ++i) {
        const CatalogueEntry& e = entries[i];
        EXPECT_EQ(extract(reader, e, tree), ExtractResult::NotCreatable) << e.name;
        EXPECT_EQ(reader.LastFailure(), EntryFailure::NoFileName) << e.name;
        EXPECT_EQ(reader.TestEntry(e.locator, e.name, &e.status), ExtractResult::NotCreatable);
      }
      EXPECT_EQ(extract(reader, entries[nameless.size() + 1], tree), ExtractResult::Done);
      EXPECT_EQ(extract(reader, entries[nameless.size() + 2], tree), ExtractResult::Done);
    }
    EXPECT_TRUE(ui.allExpectationsMet());
    const auto told = std::count_if(ui.notices().begin(), ui.notices().end(), [](const auto& t) {
      return t.notice.kind == NoticeKind::EntryWithoutFileName;
    });
    EXPECT_EQ(told, static_cast<long>(2 * (nameless.size() + 1)));
    EXPECT_EQ(restored("kept.txt"), bytesOf("kept"));
    EXPECT_EQ(present("made"), tree == 1);
    // Nothing else came into the destination.
    std::size_t inDest = 0;
    for (const auto& e : fs::recursive_directory_iterator(place.join("dest"))) {
      (void)e;
      ++inDest;
    }
    // With the tree there are the directory made and kept.txt; without it just kept.txt, as a
    // directory entry then creates nothing.
    EXPECT_EQ(inDest, tree == 1 ? 2u : 1u);
    // The second pass must start from an empty destination, or the directory made by the first
    // would still be there when its absence is checked.
    fs::remove_all(place.join("dest"));
    fs::create_directories(place.join("dest"));
    // A new UI drops the prompts and notices of this pass, so the count of 14 holds for each pass
    // alone. The reader has already ended with its block, and the shelf must be attached again to
    // the replaced object.
    ui = ScriptedUi();
    shelf->attach(ui);
  }
}

}  // namespace
}  // namespace pavek::test
