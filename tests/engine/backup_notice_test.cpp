// The writer tells its caller what went wrong as a value just before the message box that shows
// it: the item that cannot be stored, the volume whose write failed.
#include <sys/stat.h>

#include <memory>

#include "archive_fixture.h"
#include "engine/archive.h"
#include "engine/backup_run.h"
#include "file_size_limit.h"

namespace pavek::test {
namespace {

using BackupNotice = ArchiveFixture;

TEST_F(BackupNotice, AnItemThatCannotBeStoredIsToldWithItsPath) {
  useDisks(1 << 20);
  const auto pa = file("a.bin", pattern(300, 1));
  ASSERT_EQ(::mkfifo(source.join("pipe").c_str(), 0644), 0);  // a status, but no file to read
  ui.expectMessage(
      "Impossible d'accèder au fichier:\npipe\n\nVoulez-vous passer au fichier suivant ?",
      Answer::Yes);
  BackupRun backup(ui, {.basePath = "a:\\pak.", .driveLetter = 'a'});
  backup.run({pa, "c:\\pipe"});
  ASSERT_EQ(ui.notices().size(), 1u);
  const auto& told = ui.notices()[0];
  EXPECT_EQ(told.notice.kind, NoticeKind::ItemNotAccessible);
  EXPECT_EQ(told.notice.entry, "c:\\pipe");
  ASSERT_LT(told.promptsBefore, ui.prompts().size());
  EXPECT_EQ(ui.prompts()[told.promptsBefore].kind, Prompt::Kind::Message);
  EXPECT_TRUE(ui.allExpectationsMet());
}

TEST_F(BackupNotice, AFailedWriteIsToldWithItsVolume) {
  useDisks(1 << 20);
  const auto pa = file("a.bin", pattern(3000, 1)), pb = file("b.bin", pattern(10000, 2));
  std::unique_ptr<FileSizeLimit> limit;
  ui.expectMessage("Erreur d'écriture sur le disk 1.", Answer::Ok, [&] { limit.reset(); });
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2, .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    limit = std::make_unique<FileSizeLimit>(6000);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
    limit.reset();
  }
  ASSERT_FALSE(ui.notices().empty());
  const auto& told = ui.notices()[0];
  EXPECT_EQ(told.notice.kind, NoticeKind::VolumeWriteFailed);
  EXPECT_EQ(told.notice.volume, 1);
  EXPECT_EQ(ui.prompts()[told.promptsBefore].text, "Erreur d'écriture sur le disk 1.");
  EXPECT_TRUE(ui.allExpectationsMet());
}

}  // namespace
}  // namespace pavek::test
