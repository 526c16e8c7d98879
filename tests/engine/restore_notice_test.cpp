// The reader tells its caller what went wrong as a value (kind, entry, volume, cause) just
// before the message box that shows it, so a caller never reads meaning out of the French text.
#include <cerrno>

#include "desarchive_fixture.h"
#include "file_size_limit.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using RestoreNotice = DesarchiveFixture;

// The notice told last, and that the message box it belongs to came right after it.
const Notice& lastNotice(const ScriptedUi& ui) {
  // The reference returned points into the ui's own list, so use it before the ui is replaced or
  // told another notice.
  EXPECT_FALSE(ui.notices().empty());
  const auto& told = ui.notices().back();
  // promptsBefore is the number of prompts shown when the notice was told. If it was 2, there must
  // be 3 now: the box came after the notice and nothing else was asked since.
  EXPECT_EQ(told.promptsBefore + 1, ui.prompts().size()) << "the message box follows the notice";
  return told.notice;
}

TEST_F(RestoreNotice, EachFailureOfAnEntryIsToldByItsKindWithTheEntryAndItsVolume) {
  // The first entry lies on volume 2 and the others on volume 1, so a notice naming a fixed volume
  // would fail.
  HandSet set(0x8123, 2);
  set.entry("short.txt", set.place(2, bytesOf("five!")), sized(6));  // the status says 6 bytes
  set.entry("odd.bin", set.place(1, bytesOf("?"), 7));               // no such method
  set.entry("taken.txt", set.place(1, bytesOf("file")));             // a directory is there
  set.finish(2);
  install(set);
  // A directory already bearing the entry's name cannot be opened as a file for writing, not even
  // by root, so this failure does not depend on permissions.
  fs::create_directories(place.join("dest/taken.txt"));
  struct Case {
    std::size_t entry;
    std::string message;
    NoticeKind kind;
    int volume;
  };
  const Case cases[] = {
      {0, "Le fichier short.txt est endommagé, il n'est pas restauré.", NoticeKind::EntryDamaged,
       2},
      {1, "Le fichier odd.bin est enregistré d'une façon inconnue, il n'est pas restauré.",
       NoticeKind::EntryUnknownMethod, 1},
      {2, "Impossible d'ouvrir la destination.", NoticeKind::DestinationNotCreatable, 1},
  };
  // One reader serves all three cases, so a failed entry must leave it able to go on to the next.
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 3u);
  reader.ShowProgress();
  for (const Case& c : cases) {
    SCOPED_TRACE(entries[c.entry].name);
    ui.expectMessage(c.message);
    // The three failures share this result; the notice's kind is what tells them apart.
    EXPECT_EQ(extract(reader, entries[c.entry]), ExtractResult::NotCreatable);
    const Notice& notice = lastNotice(ui);
    EXPECT_EQ(notice.kind, c.kind);
    EXPECT_EQ(notice.entry, entries[c.entry].name);
    EXPECT_EQ(notice.volume, c.volume);
  }
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(RestoreNotice, AWriteThatFailsIsToldWithItsCause) {
  HandSet set;
  set.entry("big.bin", set.place(1, pattern(5000, 3)));
  set.finish(1);
  install(set);
  Desarchive reader(ui, 'a');
  const auto entries = readAll(reader);
  reader.ShowProgress();
  ui.expectMessage("Erreur d'écriture du fichier big.bin.");
  {
    // big.bin has 5000 bytes and the limit is 100, so writing it fails with EFBIG, the cause
    // checked below. The catalogue was read before, and the limit object lives no longer than this
    // block.
    FileSizeLimit limit(100);
    EXPECT_EQ(extract(reader, entries[0]), ExtractResult::NotCreatable);
  }
  const Notice& notice = lastNotice(ui);
  EXPECT_EQ(notice.kind, NoticeKind::EntryWriteFailed);
  EXPECT_EQ(notice.entry, "big.bin");
  EXPECT_EQ(notice.cause, EFBIG);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(RestoreNotice, OpeningTellsADamagedCatalogueAFileThatIsNoSetAndARefusedCode) {
  {
    SCOPED_TRACE("damaged catalogue");
    HandSet set;
    set.entry("a.txt", set.place(1, bytesOf("alpha")));
    // The end record is written by hand instead of through finish, so that the catalogue's locator
    // can be falsified before it is stored.
    Where at = set.place(1, set.catalogue);
    at.length += 1000;  // runs past the end of the disk
    set.endRecord(at, {}, "PEnd", set.count);
    install(set);
    ui.expectMessage("Le catalogue du backup est endommagé.");
    // After the message the reader asks for another file; answering with none lets the constructor
    // return.
    ui.expectOpenFile(std::nullopt);
    Desarchive reader(ui, 'a');
    ASSERT_EQ(ui.notices().size(), 1u);
    EXPECT_EQ(ui.notices()[0].notice.kind, NoticeKind::CatalogueDamaged);
    // The catalogue belongs to no entry, so the name stays empty.
    EXPECT_EQ(ui.notices()[0].notice.entry, "");
  }
  {
    SCOPED_TRACE("no set");
    // A new ui drops the notices of the block before, which the count of one below relies on. It
    // also loses its tie to the shelf, hence the attach.
    ui = ScriptedUi();
    shelf->attach(ui);
    HandSet set;  // an identifier and nothing else
    install(set);
    ui.expectMessage("Le fichier a:\\pak.001 n'est pas un backup lisible.");
    ui.expectOpenFile(std::nullopt);
    Desarchive reader(ui, 'a');
    ASSERT_EQ(ui.notices().size(), 1u);
    EXPECT_EQ(ui.notices()[0].notice.kind, NoticeKind::NotASet);
    // With this kind the entry field carries the path of the file that was tried.
    EXPECT_EQ(ui.notices()[0].notice.entry, "a:\\pak.001");
  }
  {
    SCOPED_TRACE("refused code");
    ui = ScriptedUi();
    shelf->attach(ui);
    HandSet set;
    set.entry("a.txt", set.place(1, bytesOf("alpha")));
    set.finish(1, "abc");
    install(set);
    // As long as the code "abc" and different in its last letter alone. Unlike the two cases
    // above, no choice of another file is scripted after the refusal.
    ui.expectInput("Entrez votre code:", "abd");
    ui.expectMessage("Code invalide ... ");
    Desarchive reader(ui, 'a');
    ASSERT_EQ(ui.notices().size(), 1u);
    EXPECT_EQ(ui.notices()[0].notice.kind, NoticeKind::CodeRefused);
    EXPECT_EQ(reader.refused, 1);
  }
}

}  // namespace
}  // namespace pavek::test
