/*
 * Checks the wording a JobSummary produces from its figures, in French and then in English. Each
 * summary is filled in by hand, with no backup or restore run, and its title(), text() and line()
 * are compared with literal strings, so a changed space or plural fails here. The French tests set
 * no language and need French to be the current one; the English test switches it and puts it
 * back.
 */
#include "commands/job_summary.h"

#include <gtest/gtest.h>

#include "platform/ui_text.h"

namespace pavek {
namespace {

TEST(JobSummary, SizesAndDurationsAsAPersonReadsThem) {
  // The unit changes exactly at 1024, 1048576 and 1073741824. Ko is rounded to a whole number, so
  // 1536 / 1024 = 1.5 reads "2 Ko"; Mo keeps one decimal and Go two.
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 octets"},         {1023, "1023 octets"},      {1024, "1 Ko"},
      {1536, "2 Ko"},          {1048576, "1,0 Mo"},        {3670016, "3,5 Mo"},
      {1073741824, "1,00 Go"}, {5368709120ULL, "5,00 Go"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(readableSize(bytes), text) << bytes;
  // Hours appear only once there are some: 725 = 12 * 60 + 5 gives "12:05", 3723 = 3600 + 2 * 60 +
  // 3 gives "1:02:03". A negative duration reads as zero.
  const std::pair<std::int64_t, const char*> times[] = {
      {0, "0:00"}, {42, "0:42"}, {725, "12:05"}, {3723, "1:02:03"}, {-5, "0:00"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(readableDuration(seconds), text) << seconds;
}

TEST(JobSummary, ABackupTellsFilesBytesDisksTimeAndWhatWasLeftOut) {
  JobSummary summary;
  summary.files = 12;
  summary.bytes = 3670016;
  summary.disks = 3;
  summary.seconds = 42;
  // The second item has no cause, and text() then falls back on "illisible".
  summary.leftOut = {{"c:\\docs\\verrou.txt", "illisible"}, {"c:\\docs\\fifo", ""}};
  EXPECT_EQ(summary.title(), "Backup terminé");
  EXPECT_EQ(summary.text(),
            "Backup terminé.\n\n"
            "Fichiers écrits : 12 (3,5 Mo)\n"
            "Disks utilisés : 3\n"
            "Durée : 0:42\n"
            "\nFichiers laissés de côté : 2\n"
            "  c:\\docs\\verrou.txt : illisible\n"
            "  c:\\docs\\fifo : illisible");
  EXPECT_EQ(summary.line(),
            "Backup terminé : 12 fichiers écrits (3,5 Mo) sur 3 disks, 2 laissés de côté en 0:42.");
  // The same object is reused, so bytes and seconds still hold 3670016 and 42. With nothing left
  // out that part of the sentence disappears, and a count of 1 takes the singular.
  summary.leftOut.clear();
  summary.diskReleased = true;
  summary.files = 1;
  summary.disks = 1;
  EXPECT_EQ(summary.line(),
            "Backup terminé : 1 fichier écrit (3,5 Mo) sur 1 disk en 0:42. Vous pouvez retirer le "
            "disk.");
  EXPECT_NE(summary.text().find("\n\nVous pouvez retirer le disk."), std::string::npos);
  summary.stopped = true;
  EXPECT_EQ(summary.title(), "Backup interrompu");
}

TEST(JobSummary, ManyLeftOutAreNamedUpToTenThenCounted) {
  JobSummary summary;
  // Numbering starts at 0: the ten named are f0 to f9, and 14 - 10 = 4 are counted.
  for (int i = 0; i < 14; ++i) summary.leftOut.push_back({"c:\\f" + std::to_string(i), "lien"});
  const std::string text = summary.text();
  EXPECT_NE(text.find("  c:\\f9 : lien\n"), std::string::npos);
  EXPECT_EQ(text.find("c:\\f10"), std::string::npos);
  EXPECT_NE(text.find("  ... et 4 autres."), std::string::npos);
  // Eleven are all named: a line "1 autre" would take the place of the one it counts.
  summary.leftOut.resize(11);
  EXPECT_NE(summary.text().find("c:\\f10 : lien"), std::string::npos);
}

// The disk count stays out of a restore's wording.
TEST(JobSummary, ARestoreTellsRestoredDamagedReplacedAndTime) {
  JobSummary summary;
  summary.kind = JobSummary::Kind::Restore;
  summary.files = 5;
  summary.bytes = 2048;
  summary.damaged = 1;
  summary.replaced = 2;
  summary.seconds = 3;
  EXPECT_EQ(summary.text(),
            "Restauration terminée.\n\n"
            "Fichiers restaurés : 5 (2 Ko)\n"
            "Endommagés ou non restaurés : 1\n"
            "Remplacés (même nom) : 2\n"
            "Durée : 0:03");
  EXPECT_EQ(summary.line(),
            "Restauration terminée : 5 fichiers restaurés (2 Ko), 1 endommagé, 2 remplacés en "
            "0:03.");
  summary.stopped = true;
  EXPECT_EQ(summary.title(), "Restauration interrompue");
}

// On an English desktop: English words, English plurals (0 and 1 differ from French), a
// decimal point.
TEST(JobSummary, InEnglishTheSameFiguresInEnglishWords) {
  // The language outlives the test, so it is saved here and restored at the end. The checks
  // between are EXPECTs, which continue after a failure and so let the last line run.
  const UiLanguage before = textLanguage();
  setTextLanguage(UiLanguage::English);
  EXPECT_EQ(readableSize(3670016), "3.5 MB");
  EXPECT_EQ(readableSize(1023), "1023 bytes");
  JobSummary backup;
  backup.files = 12;
  backup.bytes = 3670016;
  backup.disks = 1;
  backup.seconds = 42;
  backup.leftOut = {{"c:\\docs\\fifo", ""}};
  backup.diskReleased = true;
  EXPECT_EQ(backup.text(),
            "Backup finished.\n\n"
            "Files written: 12 (3.5 MB)\n"
            "Disks used: 1\n"
            "Time: 0:42\n"
            "\nFiles left out: 1\n"
            "  c:\\docs\\fifo: unreadable\n"
            "\nYou can take the disk out.");
  EXPECT_EQ(backup.line(),
            "Backup finished: 12 files written (3.5 MB) on 1 disk, 1 left out in 0:42. You can "
            "take the disk out.");
  JobSummary restore;
  restore.kind = JobSummary::Kind::Restore;
  restore.stopped = true;
  restore.files = 0;
  restore.bytes = 1;
  restore.damaged = 1;
  restore.seconds = 3;
  EXPECT_EQ(restore.line(), "Restore stopped: 0 files restored (1 bytes), 1 damaged in 0:03.");
  setTextLanguage(before);
}

}  // namespace
}  // namespace pavek
