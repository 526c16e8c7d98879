#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli_process.h"
#include "cli_runner.h"
#include "cli_test_data.h"
#include "engine/set_journal.h"
#include "small_disk.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 40;

// Noise the codec cannot shrink and text it can, so compressed sets hold both methods.
std::vector<std::uint8_t> content(int i) {
  if (i % 2 == 0) return noise(96 * 1024 + 37 * static_cast<std::size_t>(i), 7u + i);
  std::string text;
  while (text.size() < 80 * 1024) text += "ligne " + std::to_string(text.size() * i) + "\n";
  return {text.begin(), text.end()};
}

std::string fileName(int i) {
  return "f" + std::to_string(100 + i) + ".bin";
}

std::string stateFolder() {
  return std::string(std::getenv("XDG_STATE_HOME")) + "/pavek";
}

std::size_t workFiles() {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(stateFolder(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

// A backup started so that it stops itself when it asks for disk `disk` (before the disk is
// made): killed there, it leaves the same state at every run, however loaded the machine.
class StoppingBackup {
 public:
  StoppingBackup(const std::string& words, const std::string& cwd, int disk) {
    ::setenv("PAVEK_TEST_STOP_AT_DISK", std::to_string(disk).c_str(), 1);
    process_ = std::make_unique<CliProcess>(words, cwd);
    ::unsetenv("PAVEK_TEST_STOP_AT_DISK");
    stopped_ = process_->waitStopped();
  }
  // Whether it reached that disk (else it ended first).
  bool stopped() const { return stopped_; }
  // Kills it where it stopped; answers how it ended.
  CliResult kill() {
    process_->signal(SIGKILL);
    return process_->wait();
  }

 private:
  std::unique_ptr<CliProcess> process_;
  bool stopped_ = false;
};

class CliRecover : public ::testing::Test {
 protected:
  // Each test has a state directory of its own, so that the work files one leaves are never
  // counted by the next when the whole program runs in one process.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState_ = old;
    ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
    for (int i = 0; i < kFiles; ++i) work.writeFile("src/tree/" + fileName(i), content(i));
    work.writeFile("code", "sésame\n");
  }
  void TearDown() override {
    if (oldState_) {
      ::setenv("XDG_STATE_HOME", oldState_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }
  std::string backupWords(const std::string& out, bool protect) const {
    return "backup --recurse --tree --quiet --disk-size 65536" +
           std::string(protect ? " --compress --protect --code-file " + quoted(work.join("code"))
                               : "") +
           " --to " + quoted(work.join(out)) + " tree";
  }
  // Every file restored into rest is whole, and they are the first ones of the list;
  // answers how many there are.
  int checkRestored(const std::string& rest) const {
    int n = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string back = work.join(rest + "/tree/" + fileName(i));
      if (!fs::exists(back)) break;
      ++n;
      EXPECT_EQ(TestDirectory::readFile(back),
                TestDirectory::readFile(work.join("src/tree/" + fileName(i))))
          << back;
    }
    for (int i = n; i < kFiles; ++i) {
      EXPECT_FALSE(fs::exists(work.join(rest + "/tree/" + fileName(i)))) << i;
    }
    return n;
  }

  TestDirectory work;

 private:
  TestDirectory state_;
  std::optional<std::string> oldState_;
};

// A backup killed at ten moments, from before its first disk to the last volumes (at the
// request of a disk, each file being larger than a disk: inside a file): each time recover
// writes a last volume, says how many files it saved, and every one of them restores whole.
TEST_F(CliRecover, ABackupKilledAtTenMomentsRestoresEveryCompleteEntry) {
  int killed = 0;
  // The disk asked for at each moment; protected sets are compressed and take fewer disks.
  const int disks[] = {1, 2, 3, 5, 8, 12, 17, 23, 30, 38};
  for (int moment = 0; moment < 10; ++moment) {
    SCOPED_TRACE(moment);
    const std::string out = "out" + std::to_string(moment);
    const std::string rest = "rest" + std::to_string(moment);
    work.makeDirectory(out);
    const bool protect = moment % 2 == 1;
    StoppingBackup backup(backupWords(out, protect), work.join("src"), disks[moment]);
    const CliResult ended = backup.kill();
    if (ended.signal != SIGKILL) {
      // It ended first: a finished set leaves no work file and nothing to recover.
      EXPECT_EQ(ended.status, 0) << ended.err;
      EXPECT_EQ(workFiles(), 0u);
      continue;
    }
    ++killed;
    const std::string code = protect ? " --code-file " + quoted(work.join("code")) : "";
    const CliResult recovered =
        runCli("recover" + code + " " + quoted(work.join(out)), work.path());
    if (recovered.err.find("aucun fichier n'est entier") != std::string::npos) {
      // Killed before its first file was whole: no set of no file is written.
      EXPECT_EQ(recovered.status, 1);
      EXPECT_EQ(workFiles(), 0u) << "a work file of no entry has nothing to give";
      continue;
    }
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(workFiles(), 0u) << "the recovered set's work file is removed";
    // Killed after its end record, the set was finished already and keeps every file.
    const bool finished = recovered.out.find("déjà terminé") != std::string::npos;
    const auto said = recovered.out.find(finished ? ", /" : " dans /");
    const auto saved = finished ? 0 : recovered.out.find(" fichier");
    ASSERT_NE(said, std::string::npos) << recovered.out;
    const int count =
        finished ? kFiles : std::atoi(recovered.out.c_str() + recovered.out.find(": ") + 2);
    const auto path = recovered.out.find('/', said);
    const std::string last =
        recovered.out.substr(path, recovered.out.find(finished ? ' ' : '\n', path) - path);
    EXPECT_LT(saved, said);
    EXPECT_TRUE(fs::exists(last)) << last;
    // Killed inside a file, it is named; killed between two, none is.
    const auto cut = recovered.out.find("le fichier ");
    if (cut != std::string::npos) {
      EXPECT_NE(recovered.out.find("a été coupé", cut), std::string::npos) << recovered.out;
    }

    const CliResult restored = runCli("restore --tree --quiet" + code + " " +
                                          quoted(std::string(last)) + " " + quoted(work.join(rest)),
                                      work.path());
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(checkRestored(rest), count);
    if (cut != std::string::npos && count < kFiles) {
      EXPECT_EQ(recovered.out.substr(cut + 11, 13), "tree\\" + fileName(count)) << recovered.out;
    }
    if (moment >= 2) {
      EXPECT_GT(count, 0) << recovered.out;
    }
  }
  EXPECT_GE(killed, 5) << "most moments must come before the backup's end";
}

// A backup killed after its first items: the recovered set carries the attribute record of
// what it holds, so modes, nanosecond times, a link and an empty directory come back, raw
// and protected.
TEST_F(CliRecover, ARecoveredSetCarriesTheAttributesOfWhatItHolds) {
  work.writeFile("src/tree/a/script.sh", "#!/bin/sh\n");
  ::chmod(work.join("src/tree/a/script.sh").c_str(), 0755);
  work.writeFile("src/tree/a/secret", "s\n");
  ::chmod(work.join("src/tree/a/secret").c_str(), 0600);
  const timespec times[2] = {{1600000000, 111}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, work.join("src/tree/a/secret").c_str(), times, 0), 0);
  fs::create_symlink("script.sh", work.join("src/tree/a/link"));
  work.makeDirectory("src/tree/a/empty");
  for (const bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "protected" : "raw");
    const std::string out = protect ? "out-protected" : "out-raw";
    const std::string rest = protect ? "rest-protected" : "rest-raw";
    work.makeDirectory(out);
    // The items of a/ come first; at disk 9 five files are whole and they are all in the work
    // file.
    StoppingBackup backup(backupWords(out, protect), work.join("src"), 9);
    ASSERT_TRUE(backup.stopped()) << "the backup ended before disk 9";
    ASSERT_EQ(backup.kill().signal, SIGKILL);
    const std::string code = protect ? " --code-file " + quoted(work.join("code")) : "";
    const CliResult recovered =
        runCli("recover" + code + " " + quoted(work.join(out)), work.path());
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    std::string last;
    for (const auto& e : fs::directory_iterator(work.join(out))) {
      last = std::max(last, e.path().string());
    }
    const CliResult restored = runCli("restore --tree --quiet" + code + " " +
                                          quoted(std::string(last)) + " " + quoted(work.join(rest)),
                                      work.path());
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_GE(checkRestored(rest), 4);
    struct stat st {};
    ASSERT_EQ(::lstat(work.join(rest + "/tree/a/script.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::lstat(work.join(rest + "/tree/a/secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ASSERT_EQ(::lstat(work.join(rest + "/tree/a/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fs::read_symlink(work.join(rest + "/tree/a/link")).string(), "script.sh");
    EXPECT_TRUE(fs::is_directory(work.join(rest + "/tree/a/empty")));
    // The record is this program's own: not listed, not restored as a file.
    const CliResult listed = runCli("list" + code + " " + quoted(std::string(last)), work.path());
    EXPECT_EQ(listed.out.find("pavek-attributs"), std::string::npos) << listed.out;
    EXPECT_FALSE(fs::exists(work.join(rest + "/~pavek-attributs-linux.bin")));
  }
}

// The volumes moved away (another disk): recover writes nothing, keeps the work file and
// fails; with them back it saves every file.
TEST_F(CliRecover, VolumesElsewhereAreNeverTakenForAnEmptySet) {
  work.makeDirectory("out");
  StoppingBackup backup(backupWords("out", false), work.join("src"), 13);
  ASSERT_TRUE(backup.stopped());
  ASSERT_EQ(backup.kill().signal, SIGKILL);
  work.makeDirectory("aside");
  std::vector<std::string> moved;
  for (const auto& e : fs::directory_iterator(work.join("out"))) {
    moved.push_back(e.path().filename().string());
    fs::rename(e.path(), work.join("aside/" + moved.back()));
  }
  ASSERT_FALSE(moved.empty());
  const CliResult away = runCli("recover " + quoted(work.join("out")), work.path());
  EXPECT_EQ(away.status, 1) << away.out << away.err;
  EXPECT_NE(away.err.find("aucun fichier n'est entier"), std::string::npos) << away.err;
  EXPECT_NE(away.err.find("le journal est gardé"), std::string::npos) << away.err;
  EXPECT_TRUE(fs::is_empty(work.join("out"))) << "no empty set is written";
  EXPECT_EQ(workFiles(), 1u);

  for (const auto& name : moved) fs::rename(work.join("aside/" + name), work.join("out/" + name));
  const CliResult back = runCli("recover " + quoted(work.join("out")), work.path());
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(workFiles(), 0u);
  // "pak : N fichiers sauvés dans ...": never none (and 10 or 20 are no zero).
  EXPECT_EQ(back.out.find(" : 0 fichier"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(" fichiers sauvés dans "), std::string::npos) << back.out;
  for (const auto& e : fs::directory_iterator(work.join("out"))) {
    std::string held;
    if (e.is_directory()) {
      for (const auto& f : fs::directory_iterator(e.path())) {
        held += " " + f.path().filename().string() + " (" + std::to_string(fs::file_size(f)) + ")";
      }
    }
    EXPECT_NE(e.path().filename().string().rfind(".pavek-disk-", 0), 0u)
        << "the killed run's disk folder is left: " << e.path() << held << "\n"
        << back.out;
  }
}

// Killed between two disks, the run's drive folder is empty (its volume was just moved out)
// or holds only the next volume, made and not yet recorded: after recover, nothing of the
// drive folder is left, and every file it saved restores whole.
TEST_F(CliRecover, AKillBetweenTwoDisksLeavesNoDriveFolderBehind) {
  for (const bool nextMade : {false, true}) {
    SCOPED_TRACE(nextMade ? "the next volume made" : "the drive emptied");
    const std::string out = work.makeDirectory(nextMade ? "made" : "emptied");
    // Killed when it asks for disk 13: some twelve files are whole.
    StoppingBackup backup(backupWords(fs::path(out).filename().string(), false), work.join("src"),
                          13);
    ASSERT_TRUE(backup.stopped()) << "the backup ended before disk 13";
    ASSERT_EQ(backup.kill().signal, SIGKILL);
    // The state a kill between the disks leaves: the volume in the drive taken out into the
    // folder, as the shelf does at a disk change, and maybe the next one begun. A volume that
    // holds no block yet stays: the kill came between the disks already.
    std::string drive;
    for (const auto& e : fs::directory_iterator(out)) {
      if (e.path().filename().string().rfind(".pavek-disk-", 0) == 0) drive = e.path().string();
    }
    ASSERT_FALSE(drive.empty());
    for (const auto& e : fs::directory_iterator(drive)) {
      if (fs::file_size(e.path()) > 2) {
        fs::rename(e.path(), out + "/" + e.path().filename().string());
      }
    }
    std::string highest;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("pak.", 0) == 0) highest = std::max(highest, name);
    }
    ASSERT_FALSE(highest.empty());
    if (nextMade && fs::is_empty(drive)) {
      const auto id = TestDirectory::readFile(out + "/" + highest);
      ASSERT_GE(id.size(), 2u);
      char next[16];
      std::snprintf(next, sizeof next, "pak.%03d", std::stoi(highest.substr(4)) + 1);
      std::FILE* begun = std::fopen((drive + "/" + next).c_str(), "wb");
      ASSERT_NE(begun, nullptr);
      std::fwrite(id.data(), 1, 2, begun);
      std::fclose(begun);
    }
    const CliResult recovered = runCli("recover " + quoted(out), work.path());
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    for (const auto& e : fs::directory_iterator(out)) {
      EXPECT_NE(e.path().filename().string().rfind(".pavek-disk-", 0), 0u) << e.path();
    }
    std::string last;
    for (const auto& e : fs::directory_iterator(out)) last = std::max(last, e.path().string());
    const std::string rest = nextMade ? "rest-made" : "rest-emptied";
    const CliResult restored = runCli(
        "restore --tree --quiet " + test::quoted(std::string(last)) + " " + quoted(work.join(rest)),
        work.path());
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_GT(checkRestored(rest), 0);
  }
}

// The work file of a backup still being written is held by it: recover leaves it and the
// set's folder as they are, and says so.
TEST_F(CliRecover, TheWorkFileOfABackupStillWritingIsLeftAlone) {
  const std::string out = work.makeDirectory("out");
  SetJournal running;
  ASSERT_TRUE(running.begin("a:\\pak.", 0x1234, ""));
  running.volumeCreated(1, out + "/pak.001");
  running.fileStarted("tree\\f100.bin");
  const CliResult r = runCli("recover " + quoted(out), work.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("le backup pak est en cours d'écriture"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(CliRecover, NothingToRecoverAndAWrongCodeAreRefused) {
  work.makeDirectory("out");
  const CliResult none = runCli("recover " + quoted(work.join("out")), work.path());
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("aucun backup inachevé"), std::string::npos) << none.err;

  StoppingBackup backup(backupWords("out", true), work.join("src"), 5);
  ASSERT_TRUE(backup.stopped());
  ASSERT_EQ(backup.kill().signal, SIGKILL);
  work.writeFile("wrong", "sesame\n");
  const CliResult wrong =
      runCli("recover --code-file " + quoted(work.join("wrong")) + " " + quoted(work.join("out")),
             work.path());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("Code invalide ... "), std::string::npos) << wrong.err;
  EXPECT_EQ(workFiles(), 1u) << "a refused code keeps the work file";
  const CliResult noCode = runCli("recover " + quoted(work.join("out")), work.path());
  EXPECT_EQ(noCode.status, 2);
  EXPECT_NE(noCode.err.find("--code-file"), std::string::npos) << noCode.err;
}

// A backup that filled its disk: recover says that the disk has no room left for the new
// last volume; with room made and a volume missing, it saves what it can; run again with the
// volume still missing, it says so again (not that its own last volume is there already);
// with the volume back, it saves every file.
TEST_F(CliRecover, NoRoomAndAVolumeStillMissingAreToldAsSuch) {
  const std::string disk = work.join("disk");
  SmallDisk small(disk, "512k");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  work.writeFile("disk/filler", noise(200000, 3));
  const CliResult backup = runCli(backupWords("disk", false), work.join("src"));
  ASSERT_EQ(backup.status, 1) << backup.err;
  ASSERT_EQ(workFiles(), 1u);
  std::string highest;
  for (const auto& e : fs::directory_iterator(disk)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pak.", 0) == 0) highest = std::max(highest, name);
  }
  ASSERT_GE(highest, std::string("pak.003"));
  char next[16];
  std::snprintf(next, sizeof next, "pak.%03d", std::stoi(highest.substr(4)) + 1);
  const std::string last = disk + "/" + next;

  const CliResult full = runCli("recover " + quoted(disk), work.path());
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("Erreur : impossible d'écrire " + last +
                          " : plus de place sur le support ; le journal est gardé"),
            std::string::npos)
      << full.err;
  EXPECT_FALSE(fs::exists(last));
  EXPECT_EQ(workFiles(), 1u);

  fs::remove(disk + "/filler");
  fs::copy_file(disk + "/pak.002", work.join("aside.002"));  // another disk: a copy
  fs::remove(disk + "/pak.002");
  const std::string stillMissing = "(le volume 2 introuvable) ; le journal est gardé";
  const CliResult partial = runCli("recover " + quoted(disk), work.path());
  EXPECT_EQ(partial.status, 1) << partial.err;
  EXPECT_NE(partial.out.find(" sauvé dans " + last), std::string::npos) << partial.out;
  EXPECT_NE(partial.err.find(stillMissing), std::string::npos) << partial.err;

  const CliResult again = runCli("recover " + quoted(disk), work.path());
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(again.err.find("existe déjà"), std::string::npos) << again.err;
  EXPECT_NE(again.out.find("pak : " + last +
                           ", écrit par un recover précédent, est gardé : les volumes trouvés "
                           "n'en sauvent pas plus"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.err.find(stillMissing), std::string::npos) << again.err;
  EXPECT_EQ(workFiles(), 1u);

  fs::copy_file(work.join("aside.002"), disk + "/pak.002");
  const CliResult whole = runCli("recover " + quoted(disk), work.path());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(workFiles(), 0u);
  const CliResult restored = runCli(
      "restore --tree --quiet " + quoted(last) + " " + quoted(work.join("rest")), work.path());
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_GT(checkRestored("rest"), 1);
}

// One file whose data is on a missing volume: the message says it in the singular.
TEST_F(CliRecover, OneFileMissingFromTheVolumesIsToldInTheSingular) {
  const std::string out = work.makeDirectory("out");
  StoppingBackup backup(backupWords("out", false), work.join("src"), 11);
  ASSERT_TRUE(backup.stopped());
  ASSERT_EQ(backup.kill().signal, SIGKILL);
  std::string journal;
  for (const auto& e : fs::directory_iterator(stateFolder())) journal = e.path().string();
  const auto set = SetJournal::read(journal);
  ASSERT_TRUE(set);
  ASSERT_GE(set->entries.size(), 2u);
  // Each file is larger than a disk: the volume after the one where the last whole file begins
  // holds data of that file alone (the file cut off has no entry).
  char name[16];
  std::snprintf(name, sizeof name, "pak.%03u", set->entries.back().locator.volume + 1);
  std::string volume = out + "/" + name;
  for (const auto& e : fs::directory_iterator(out)) {
    if (e.is_directory() && fs::exists(e.path() / name)) volume = (e.path() / name).string();
  }
  ASSERT_TRUE(fs::exists(volume)) << volume;
  fs::rename(volume, work.join("aside.vol"));
  const CliResult r = runCli("recover " + quoted(out), work.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Erreur : pak : 1 fichier manque sur les volumes, il n'est pas sauvé"),
            std::string::npos)
      << r.err;
}

// A backup cut short by a full disk cannot be recovered on that disk: its volumes, copied
// into a folder with room, are recovered there and restore whole. A folder holding only
// another set of the same name is not taken for it.
TEST_F(CliRecover, VolumesCopiedOffAFullDiskAreRecoveredWhereTheyAre) {
  const std::string disk = work.join("disk");
  SmallDisk small(disk, "512k");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const CliResult backup =
      runCli("backup --recurse --tree --quiet --to " + quoted(disk) + " tree", work.join("src"));
  ASSERT_EQ(backup.status, 1) << backup.err;
  ASSERT_EQ(workFiles(), 1u);

  const CliResult full = runCli("recover " + quoted(disk), work.path());
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("plus de place sur le support ; le journal est gardé : copiez les "
                          "volumes dans un répertoire où écrire et relancez recover sur "
                          "celui-ci"),
            std::string::npos)
      << full.err;

  work.makeDirectory("other");
  ASSERT_EQ(runCli("backup --quiet --to " + quoted(work.join("other")) + " tree/" + fileName(0),
                   work.join("src"))
                .status,
            0);
  const CliResult another = runCli("recover " + quoted(work.join("other")), work.path());
  EXPECT_EQ(another.status, 2) << another.err;
  EXPECT_NE(another.err.find("aucun backup inachevé"), std::string::npos) << another.err;

  work.makeDirectory("room");
  fs::copy_file(disk + "/pak.001", work.join("room/pak.001"));
  const CliResult moved = runCli("recover " + quoted(work.join("room")), work.path());
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.out.find(" fichiers sauvés dans " + work.join("room/pak.002")), std::string::npos)
      << moved.out;
  EXPECT_EQ(workFiles(), 0u);
  const CliResult restored = runCli("restore --tree --quiet " + quoted(work.join("room/pak.002")) +
                                        " " + quoted(work.join("rest")),
                                    work.path());
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_GT(checkRestored("rest"), 2);
}

// A work file stays only while it holds something recover can save: a backup that ended, was
// refused, or could write no file whole leaves none; one cut short after its first files does.
TEST_F(CliRecover, AWorkFileStaysOnlyWhileItHoldsWhatCanBeSaved) {
  const std::string disk = work.join("disk");
  SmallDisk small(disk, "256k");  // room for two of the files
  const struct {
    const char* name;
    std::string words;
    std::function<void()> before;
    int status;
    std::size_t kept;
    const char* told;  // in the error output
    bool onSmallDisk;
  } cases[] = {
      {"ended", backupWords("out", false), {}, 0, 0, "", false},
      {"unknown option",
       "backup --bogus --to " + quoted(work.join("out2")) + " tree",
       {},
       2,
       0,
       "option inconnue",
       false},
      {"a set already there", backupWords("out", false), {}, 2, 0, "contient déjà", false},
      {"no room from the start", "backup --to " + quoted(disk) + " tree",
       [&] { work.writeFile("disk/filler", noise(256 * 1024 - 4096, 5)); }, 1, 0,
       "Aucun fichier n'a été écrit en entier : il n'y a rien à sauver.", true},
      {"no room after some files", "backup --recurse --to " + quoted(disk) + " tree",
       [&] {
         fs::remove_all(disk + "/pak.001");
         fs::remove(disk + "/filler");
       },
       1, 1, "Les fichiers déjà écrits pourront être sauvés", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onSmallDisk && !small.mounted()) continue;
    if (c.before) c.before();
    const std::size_t before = workFiles();
    const CliResult r = runCli(c.words, work.join("src"));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_EQ(workFiles(), before + c.kept) << r.err;
    if (c.kept == 0) {
      EXPECT_EQ(r.err.find("pavek-cli recover"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace pavek::test
