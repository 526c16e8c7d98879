/*
 * Builds small volume sets by hand, restores their entries through Desarchive and checks results,
 * file contents, prompts and progress against what was laid out. A set must be finished before
 * install copies its volumes onto the shelf, and answers for the opening prompts must be scripted
 * before the reader is made. The catalogue is then read in full with readAll, so indices into
 * entries follow the order of the entry calls. The disk left in the drive by the opening or by one
 * extraction decides which requests the next one makes, so the order of extract calls is part of
 * what many tests check.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "desarchive_fixture.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using DesarchiveExtract = DesarchiveFixture;

// Must expand to the four bytes "aaaa", which is why its entry carries the size 4 and not the 5
// bytes of the stored form.
const Bytes kAaaaCompressed{0x61, 0x61, 0x04, 0x00, 0xF0};

// Three volumes, protected: a.txt and b.bin fill disk 1; c.bin's locator names the end of
// disk 1 (its first block went to disk 2); e.bin has one block at the end of disk 2 and its
// short last piece on disk 3; d.bin, the catalogue and the end record follow on disk 3.
struct SpanningSet {
  std::string code = "pw1";
  Bytes a = bytesOf("alpha");
  Bytes b = pattern(2500, 2);
  Bytes c = pattern(1800, 3);
  Bytes e = pattern(1500, 5);
  Bytes d = pattern(300, 4);
  HandSet set{0x7001, 3};

  // The order of the calls fixes the layout, since place appends at the current end of a volume.
  // It also fixes the indices the tests use: a.txt 0, b.bin 1, c.bin 2, e.bin 3, d.bin 4.
  SpanningSet() {
    set.entry("a.txt", set.place(1, scrambled(a, code)));
    set.entry("sub\\b.bin", set.place(1, scrambled(b, code)));
    // Taken after a.txt and b.bin are in, so the offset is 2 + 5 + 2500 = 2507, the first position
    // past the data of disk 1. Another form placed on disk 1 later would end up under this
    // locator.
    const Where atEnd{1, static_cast<std::uint32_t>(set.volumes[0].size()),
                      static_cast<std::uint32_t>(c.size()), 0};
    // The locator place returns, disk 2 offset 2, is dropped on purpose: the entry gets atEnd, and
    // the reader has to move on to the next disk by itself. The form must be the first on disk 2,
    // right after the identifier, because reading continues there.
    set.place(2, scrambled(c, code));
    set.entry("sub\\deeper\\c.bin", atEnd);
    // The first 1024 bytes end disk 2 and the remaining 476 start disk 3. Nothing may be placed on
    // disk 2 after this, or the piece would no longer reach the end of the volume.
    set.entry("e.bin", set.split(2, scrambled(e, code), 1024));
    set.entry("d.bin", set.place(3, scrambled(d, code)));
    set.finish(3, code);
  }
};

// Only the request for the last disk and the code are scripted. The later disk requests are
// answered without a script and compared afterwards through the recorded prompts.
TEST_F(DesarchiveExtract, SpanningSetRestoresWholeThenSelectedInAnotherOrder) {
  SpanningSet s;
  install(s.set);
  expectSwap(kLastDiskRequest, 3);
  ui.expectInput("Entrez votre code:", s.code);
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[2].locator.offset, s.set.volumes[0].size());
  // The stored lengths add up to 5 + 2500 + 1800 + 1500 + 300 = 6105. Given as the total, this sum
  // is what lets gauge 90 arrive at exactly 100 when the last entry is done.
  std::uint32_t total = 0;
  for (const auto& e : entries) total += e.locator.storedLength;
  reader.SetTotal(total);

  reader.ShowProgress();
  for (const auto& e : entries) EXPECT_EQ(extract(reader, e), ExtractResult::Done) << e.name;
  EXPECT_EQ(restored("a.txt"), s.a);
  EXPECT_EQ(restored("sub/b.bin"), s.b);
  EXPECT_EQ(restored("sub/deeper/c.bin"), s.c);
  EXPECT_EQ(restored("e.bin"), s.e);
  EXPECT_EQ(restored("d.bin"), s.d);
  // Disk 3 is in the drive after the opening, so a.txt asks for disk 1. b.bin and the start of
  // c.bin find it there, c.bin then goes on to disk 2, e.bin to disk 3, and d.bin needs no
  // request.
  EXPECT_EQ(texts(Prompt::Kind::Disk),
            (std::vector<std::string>{kLastDiskRequest, diskText(1), diskText(2), diskText(3)}));
  const auto& log = ui.progressLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "gauge 90 value 100"), log.end());
  // The line shows the bare file name, without the sub\deeper part of the entry's name.
  EXPECT_NE(std::find(log.begin(), log.end(), "line 3 17,44 c.bin"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "line 1 14,28 Restoration  ..."), log.end());
  reader.HideProgress();

  // Again, selected ones without the tree, in another order.
  fs::create_directories(place.join("dest/flat"));
  // The prompt list keeps growing over the life of the UI, so the second round is compared from
  // this index on.
  const std::size_t before = ui.prompts().size();
  reader.ShowProgress();
  for (int i : {2, 0, 3})
    EXPECT_EQ(extract(reader, entries[i], 0, "c:\\dest\\flat\\"), ExtractResult::Done);
  EXPECT_EQ(restored("flat/c.bin"), s.c);
  EXPECT_EQ(restored("flat/a.txt"), s.a);
  EXPECT_EQ(restored("flat/e.bin"), s.e);
  EXPECT_FALSE(present("flat/sub"));
  std::vector<std::string> later;
  for (std::size_t i = before; i < ui.prompts().size(); ++i) later.push_back(ui.prompts()[i].text);
  // c.bin costs two requests, because disk 1 must be in to find that its locator points at the
  // end. a.txt goes back to disk 1, and e.bin starts on disk 2 and ends on disk 3.
  EXPECT_EQ(later, (std::vector<std::string>{diskText(1), diskText(2), diskText(1), diskText(2),
                                             diskText(3)}));
}

TEST_F(DesarchiveExtract, WrongDiskIsAskedForAgain) {
  SpanningSet s;
  install(s.set);
  // The foreign disk carries the same file name, pak.001, as the wanted one. The identifier in its
  // first two bytes, 0x0BAD against 0x7001, is what sets it apart.
  HandSet stranger(0x0BAD, 1);
  stranger.place(1, pattern(50, 9));
  shelf->writeFile(9, "pak.001", stranger.volumes[0]);
  expectSwap(kLastDiskRequest, 3);
  ui.expectInput("Entrez votre code:", s.code);
  expectSwap(diskText(1), 9);  // a disk of another set
  expectSwap(diskText(1), 1);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
  EXPECT_EQ(restored("a.txt"), s.a);
  EXPECT_TRUE(ui.allExpectationsMet());
  // Index 2 falls on a request for disk 1. It must offer Cancel too, since cancelling is how the
  // user gives up an entry whose disk cannot be had.
  EXPECT_EQ(ui.prompts().at(2).buttons, Buttons::OkCancel);
}

TEST_F(DesarchiveExtract, HostileNamesAreRefusedAndNothingLandsOutsideTheDestination) {
  fs::create_directories(place.join("elsewhere"));
  fs::create_symlink(place.join("elsewhere"), place.join("dest/link"));
  // The target does not exist, so following this link would create target.txt in elsewhere. The
  // check that elsewhere is empty at the end covers both links.
  fs::create_symlink(place.join("elsewhere/target.txt"), place.join("dest/file-link.txt"));
  HandSet set;
  // Every entry below shares this one stored form, 7 bytes at offset 2 of disk 1. A refusal
  // therefore comes from the name alone, as fine\ok.txt restores from the same locator.
  const Where w = set.place(1, bytesOf("payload"));
  const std::vector<std::string> hostile{
      "..\\escape.txt",
      "sub\\..\\..\\escape.txt",
      "\\rooted.txt",
      "c:\\drive.txt",
      "C:escape.txt",
      "a/b.txt",
      "..",
      "link\\inside.txt",
      "file-link.txt",
      "sub\\..",
  };
  for (const auto& n : hostile) set.entry(n, w);
  set.entry("fine\\ok.txt", w);
  set.finish(1);
  install(set);
  // A link on the way, or at the file's place, is named in the box.
  const auto linkNamed = [this](const std::string& link) {
    return "Impossible d'ouvrir la destination.\n" + place.join(link) +
           " est un lien symbolique, qui n'est jamais suivi.";
  };
  for (const auto& n : hostile) {
    ui.expectMessage(n == "link\\inside.txt" ? linkNamed("dest/link")
                     : n == "file-link.txt"  ? linkNamed("dest/file-link.txt")
                                             : "Impossible d'ouvrir la destination.");
  }
  ui.expectMessage("Impossible d'ouvrir la destination.");  // the NUL below

  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  // The catalogue hands out the hostile names unrefused, ten of them plus the good one. They are
  // turned down only when extracted.
  ASSERT_EQ(entries.size(), hostile.size() + 1);
  reader.ShowProgress();
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::NotCreatable) << entries[i].name;
  }
  // The length 12 is given because a string made from the bare literal would end at the NUL and be
  // just "nul". The name goes straight to ExtractEntry, with the locator of "payload" written out.
  const std::string withNul("nul\0..\\x.txt", 12);
  EXPECT_EQ(reader.ExtractEntry(Locator{1, 2, 7, 0}, withNul, "c:\\dest\\", 1, nullptr),
            ExtractResult::NotCreatable);
  EXPECT_EQ(extract(reader, entries.back()), ExtractResult::Done);
  EXPECT_EQ(restored("fine/ok.txt"), bytesOf("payload"));

  // Drive c holds only what the test made.
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(place.path())) top.push_back(e.path().filename());
  std::sort(top.begin(), top.end());
  // A name such as sub\..\..\escape.txt, if followed, would land beside dest and show up here. The
  // names are sorted first because directory iteration has no fixed order.
  EXPECT_EQ(top, (std::vector<std::string>{"dest", "elsewhere", "tmp"}));
  EXPECT_TRUE(fs::is_empty(place.join("elsewhere")));
  std::vector<std::string> inDest;
  for (const auto& e : fs::directory_iterator(place.join("dest"))) {
    inDest.push_back(e.path().filename());
  }
  std::sort(inDest.begin(), inDest.end());
  // There is no "sub" here: refused names must not leave directories behind either.
  EXPECT_EQ(inDest, (std::vector<std::string>{"file-link.txt", "fine", "link"}));
}

TEST_F(DesarchiveExtract, CompressedEntriesAndAnUnknownMethod) {
  HandSet set;
  // HandSet::entry fills in the size only for method 0, so a compressed entry has to be given its
  // expanded size. empty.txt can do without, since the default 0 is its true size.
  set.entry("abc.txt", set.place(1, kAbcCompressed, 1), sized(3));
  set.entry("aaaa.txt", set.place(1, scrambled(kAaaaCompressed, {}), 1), sized(4));
  set.entry("empty.txt", set.place(1, Bytes{0x00, 0x00, 0x01, 0x00, 0x80}, 1));
  set.entry("method2.bin", set.place(1, pattern(40, 5), 2), sized(40));
  set.entry("new2.bin", set.place(1, pattern(40, 6), 2), sized(40));
  set.finish(1);
  install(set);
  // A method this reader does not know is told, and the file of that name stays as it was.
  place.writeFile("dest/method2.bin", "precious");
  for (const char* name : {"method2.bin", "new2.bin"}) {
    ui.expectMessage(std::string("Le fichier ") + name +
                     " est enregistré d'une façon inconnue, il n'est pas restauré.");
  }
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::Done) << entries[i].name;
  }
  for (int i : {3, 4}) {
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::NotCreatable) << entries[i].name;
    // NotCreatable is also the answer for damage and for refused names, so LastFailure is needed
    // to tell the unknown method apart.
    EXPECT_EQ(reader.LastFailure(), EntryFailure::UnknownMethod);
  }
  EXPECT_EQ(restored("abc.txt"), bytesOf("abc"));
  EXPECT_EQ(restored("aaaa.txt"), bytesOf("aaaa"));
  EXPECT_TRUE(present("empty.txt"));
  EXPECT_TRUE(restored("empty.txt").empty());
  EXPECT_EQ(restored("method2.bin"), bytesOf("precious"));
  EXPECT_FALSE(present("new2.bin"));
  const auto& log = ui.progressLog();
  // One line for each of the three compressed entries; the two of unknown method must not announce
  // a decompression.
  EXPECT_EQ(std::count(log.begin(), log.end(), "line 1 14,28 Décompression  ..."), 3);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(DesarchiveExtract, CorruptCompressedEntryIsToldAndLeavesNothing) {
  HandSet set;
  // This is kAbcCompressed without its last byte, so no codes follow the table; worse.txt stops
  // after a single byte. Both statuses keep the size 0, so the damage has to be found in the
  // stream, not by comparing an output length.
  set.entry("bad.txt", set.place(1, Bytes{0x61, 0x63, 0x01, 0x01, 0x01, 0x00}, 1));
  set.entry("worse.txt", set.place(1, Bytes{0x61}, 1));
  set.entry("good.txt", set.place(1, kAbcCompressed, 1), sized(3));
  set.finish(1);
  install(set);
  ui.expectMessage("Le fichier bad.txt est endommagé, il n'est pas restauré.");
  ui.expectMessage("Le fichier worse.txt est endommagé, il n'est pas restauré.");
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
  EXPECT_EQ(extract(reader, entries[1]), ExtractResult::NotCreatable);
  EXPECT_EQ(extract(reader, entries[2]), ExtractResult::Done);
  EXPECT_FALSE(present("bad.txt"));
  EXPECT_FALSE(present("worse.txt"));
  EXPECT_EQ(restored("good.txt"), bytesOf("abc"));
}

TEST_F(DesarchiveExtract, CompressedEntryThatFailsKeepsTheFileItWouldReplace) {
  HandSet set;
  set.entry("keep.txt", set.place(1, Bytes{0x61}, 1));
  set.finish(1);
  install(set);
  // The file must be there before the extraction: its survival shows that the destination is not
  // emptied for a form that then fails to expand.
  place.writeFile("dest/keep.txt", "precious");
  ui.expectMessage("Le fichier keep.txt est endommagé, il n'est pas restauré.");
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
  EXPECT_EQ(restored("keep.txt"), bytesOf("precious"));
}

TEST_F(DesarchiveExtract, CutShortVolumesAndMissingVolumesAreDamage) {
  HandSet set(0x5151, 3);
  const Bytes m = pattern(3000, 6);
  set.entry("m.bin", set.split(2, m, 2048));  // blocks 1-2 on disk 2, the rest on disk 3
  set.entry("y.txt", set.place(2, bytesOf("lost tail")));
  set.entry("z.txt", set.place(3, bytesOf("still fine")));
  set.entry("far.txt", Where{7, 2, 5, 0});        // no disk 7 in a set of three
  set.entry("past.txt", Where{3, 4, 4000, 0});    // runs off the last disk
  set.entry("ghost.txt", Where{3, 90000, 5, 0});  // beyond the end of disk 3
  set.finish(3);
  // Disk 2 shrinks to 1950 bytes, leaving 1948 of the 2048 that m.bin has there, while y.txt began
  // at 2050, past the new end. The cut comes after the layout, so the locators still hold the old
  // offsets, and before install, which writes the volumes out.
  set.volumes[1].resize(2 + 2048 - 100);  // disk 2 lost its last 100 bytes and y.txt
  install(set);
  for (const char* n : {"m.bin", "y.txt", "far.txt", "past.txt", "ghost.txt"}) {
    ui.expectMessage(std::string("Le fichier ") + n + " est endommagé, il n'est pas restauré.");
  }
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 6u);
  reader.ShowProgress();
  for (int i : {0, 1})
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::NotCreatable) << entries[i].name;
  // z.txt lies whole on disk 3, behind the last 952 bytes of m.bin, and must come back although
  // the two entries before it failed.
  EXPECT_EQ(extract(reader, entries[2]), ExtractResult::Done);
  for (int i : {3, 4, 5})
    EXPECT_EQ(extract(reader, entries[i]), ExtractResult::NotCreatable) << entries[i].name;
  EXPECT_FALSE(present("m.bin"));
  EXPECT_FALSE(present("y.txt"));
  EXPECT_FALSE(present("past.txt"));
  EXPECT_EQ(restored("z.txt"), bytesOf("still fine"));
  // In a set of three, past.txt has no next disk to run on to and far.txt names one that cannot
  // exist. Both must be told as damage without sending the user to look for a disk.
  for (const auto& t : texts(Prompt::Kind::Disk)) EXPECT_EQ(t.find("disk 4"), std::string::npos);
  for (const auto& t : texts(Prompt::Kind::Disk)) EXPECT_EQ(t.find("disk 7"), std::string::npos);
}

TEST_F(DesarchiveExtract, StopDeletesThePartialOutputAndLaterEntriesAnswerStoppedAtOnce) {
  for (std::uint8_t method : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(method));
    // Each round has its own UI, so the stop, the pump hook and the logs of the first do not carry
    // over into the second.
    ScriptedUi local;
    shelf->attach(local);
    HandSet set;
    const Bytes big = longStoredForm(method);
    set.entry("big.bin", set.place(1, big, method));
    set.entry("small.txt", set.place(1, bytesOf("tiny")));
    set.finish(1);
    install(set);
    Desarchive reader(local, 'a');
    const auto entries = readAll(reader);
    reader.ShowProgress();
    // Hooked in only now, so that pumps during the opening and the catalogue reading do not count
    // towards the five.
    stopAtFifthPump(local);
    EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Stopped);
    EXPECT_FALSE(present("big.bin"));
    // Taken after the stop: the next entry must add neither a progress line nor a prompt.
    const std::size_t logged = local.progressLog().size();
    const std::size_t asked = local.prompts().size();
    EXPECT_EQ(extract(reader, entries[1]), ExtractResult::Stopped);
    EXPECT_FALSE(present("small.txt"));
    EXPECT_EQ(local.progressLog().size(), logged);
    EXPECT_EQ(local.prompts().size(), asked);
    fs::remove_all(place.join("dest"));
    fs::create_directories(place.join("dest"));
  }
}

// A cancelled request gives the same Stopped as a stop of the whole run, but it does not last: the
// next extraction starts afresh and may ask for the same disk again, as d.bin does for disk 3.
TEST_F(DesarchiveExtract, CancelAtADiskRequestStopsOnlyThatEntry) {
  SpanningSet s;
  install(s.set);
  expectSwap(kLastDiskRequest, 3);
  ui.expectInput("Entrez votre code:", s.code);
  ui.expectDisk(diskText(1), Answer::Cancel);  // a.txt: never inserted
  expectSwap(diskText(2), 2);                  // e.bin begins on disk 2 ...
  ui.expectDisk(diskText(3), Answer::Cancel);  // ... but disk 3 is not to be had now
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Stopped);
  EXPECT_FALSE(present("a.txt"));
  EXPECT_EQ(extract(reader, entries[3]), ExtractResult::Stopped);
  EXPECT_FALSE(present("e.bin"));
  EXPECT_EQ(extract(reader, entries[4]), ExtractResult::Done);  // d.bin: disk 3 comes back
  EXPECT_EQ(restored("d.bin"), s.d);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(DesarchiveExtract, ReadOnlyBitFollowsTheStatus) {
  HandSet set;
  const Where w = set.place(1, bytesOf("text"));
  set.entry("ro.txt", w, kReadOnlyFile);
  set.entry("rw.txt", w, kWritableFile);
  set.finish(1);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  for (const auto& e : entries) EXPECT_EQ(extract(reader, e), ExtractResult::Done);
  struct stat ro {
  }, rw{};
  ASSERT_EQ(::stat(destPath("ro.txt").c_str(), &ro), 0);
  ASSERT_EQ(::stat(destPath("rw.txt").c_str(), &rw), 0);
  // The two statuses differ in the bit 0x0080 alone, which is the owner's write permission,
  // S_IWUSR.
  EXPECT_EQ(ro.st_mode & S_IWUSR, 0u);
  EXPECT_NE(rw.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(restored("ro.txt"), bytesOf("text"));
  // A read-only file cannot be opened for writing again: a second restore over it fails.
  if (::geteuid() != 0) {
    // Left out when running as root, whom the permission bits do not keep from writing.
    ui.expectMessage("Impossible d'ouvrir la destination.");
    EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
  }
}

TEST_F(DesarchiveExtract, TreeOptionAndDirectoryNames) {
  HandSet set(0x2468, 2);
  const Where w = set.place(2, bytesOf("deep"));
  set.entry("dir\\sub\\name.ext", w);
  // The trailing backslash makes this a directory name. Offset 2 is the end of disk 1, which holds
  // nothing but its identifier.
  set.entry("only\\dirs\\", Where{1, 2, 0, 0});  // no data, located on disk 1
  set.finish(2);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  // Disk 2 is still in from the opening, so neither extraction of name.ext asks for a disk. The
  // list of requests at the end relies on that.
  EXPECT_EQ(extract(reader, entries[0], 0), ExtractResult::Done);
  EXPECT_EQ(restored("name.ext"), bytesOf("deep"));
  EXPECT_FALSE(present("dir"));
  EXPECT_EQ(extract(reader, entries[0], 1), ExtractResult::Done);
  EXPECT_EQ(restored("dir/sub/name.ext"), bytesOf("deep"));
  // A directory entry still asks for the disk its locator names, and makes its directories
  // only once that disk is in.
  ui.expectDisk(diskText(1), Answer::Ok, [this] {
    EXPECT_FALSE(present("only"));
    shelf->insert(1);
  });
  EXPECT_EQ(extract(reader, entries[1], 1), ExtractResult::Done);
  EXPECT_TRUE(fs::is_directory(destPath("only/dirs")));
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(texts(Prompt::Kind::Disk), (std::vector<std::string>{kLastDiskRequest, diskText(1)}));
}

TEST_F(DesarchiveExtract, StopAtTheRequestForTheNextDiskEndsTheEntryAtOnce) {
  HandSet set(0x3579, 2);
  set.entry("f.bin", set.split(1, pattern(1500, 7), 1024));
  set.finish(2);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  expectSwap(diskText(1), 1);
  // The stop is confirmed while disk 1 is still in the drive.
  ui.expectDisk(diskText(2), Answer::Ok, [this] { ui.requestStop(); });
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Stopped);
  EXPECT_FALSE(present("f.bin"));
  // Disk 2 is asked for once. The answer is Ok with disk 1 still in the drive, which would
  // normally bring the request again, so the stop must be noticed before the disk is checked.
  EXPECT_EQ(texts(Prompt::Kind::Disk),
            (std::vector<std::string>{kLastDiskRequest, diskText(1), diskText(2)}));
}

TEST_F(DesarchiveExtract, VolumeGaugeOnTheNextDiskCountsFromZero) {
  // Disk 2: identifier, the last 98 bytes of f.bin, the catalogue (48 bytes) and the end
  // record (53 bytes), 201 bytes in all.
  HandSet set(0x3579, 2);
  set.entry("f.bin", set.split(1, pattern(1122, 7), 1024));
  set.finish(2);
  // Guards the divisor of the last gauge value: a change in the size of the catalogue or the end
  // record shows here first.
  ASSERT_EQ(set.volumes[1].size(), 201u);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.SetTotal(1122);
  reader.ShowProgress();
  const std::size_t before = ui.progressLog().size();
  EXPECT_EQ(extract(reader, entries[0]), ExtractResult::Done);
  std::vector<std::string> volumeGauge;
  const auto& log = ui.progressLog();
  for (std::size_t i = before; i < log.size(); ++i) {
    if (log[i].rfind("gauge 70 value ", 0) == 0) volumeGauge.push_back(log[i]);
  }
  // Disk 1: (2 + 1024) x 100 / 1026. Disk 2: the piece's 98 bytes x 100 / 201.
  ASSERT_FALSE(volumeGauge.empty());
  EXPECT_EQ(volumeGauge.front(), "gauge 70 value 100");
  // 9800 / 201 is 48 in whole numbers. Counting the two identifier bytes as well would give 10000
  // / 201 = 49, and carrying on from the 1026 of disk 1 would go far beyond 100.
  EXPECT_EQ(volumeGauge.back(), "gauge 70 value 48");
  EXPECT_EQ(restored("f.bin"), pattern(1122, 7));
}

}  // namespace
}  // namespace pavek::test
