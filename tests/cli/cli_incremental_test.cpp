#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utime.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "engine/increment_record.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// Every file and link below root, with its mode and bytes (or target).
std::map<std::string, std::string> treeOf(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Lexically: fs::relative would resolve a link to its target's name.
    const std::string relative = e.path().lexically_relative(root).string();
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      out[relative] = "-> " + fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      const auto bytes = TestDirectory::readFile(e.path().string());
      out[relative] =
          std::to_string(st.st_mode & 07777) + " " + std::string(bytes.begin(), bytes.end());
    }
  }
  return out;
}

// What diff -r --no-dereference says of two trees: empty when they are the same, folders
// (empty ones too), links and file bytes alike.
std::string differences(const std::string& a, const std::string& b) {
  const std::string command =
      "diff -r --no-dereference " + quoted(a) + " " + quoted(b) + " 2>&1; echo status $?";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out == "status 0\n" ? std::string() : out;
}

// A copy of the tree at root as it is now, links copied as links.
std::string snapshotOf(TestDirectory& work, const std::string& root, const std::string& name) {
  const std::string copy = work.join(name);
  fs::copy(root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return copy;
}

// A full set and two incremental ones over a tree changed between them.
TEST(CliIncremental, AChainRestoredInOrderGivesTheTreeOfEachStep) {
  TestDirectory work;
  const std::string src = work.join("src");
  work.writeFile("src/t/a/one.txt", "one\n");
  work.writeFile("src/t/a/two.txt", "two\n");
  work.writeFile("src/t/a/three.txt", "three\n");
  work.writeFile("src/t/b/run.sh", "#!/bin/sh\n");
  work.writeFile("src/t/b/same.txt", "never changes\n");
  work.writeFile("src/t/c/gone/x.txt", "x\n");
  fs::permissions(work.join("src/t/b/run.sh"), fs::perms(0755));
  fs::create_symlink("one.txt", work.join("src/t/a/link"));
  work.writeFile("src/t/r/top.txt", "renamed with its folder\n");
  work.writeFile("src/t/r/inner/deep.txt", "deep\n");
  work.makeDirectory("src/t/empty");
  work.writeFile("src/t/k/k.txt", "k\n");
  work.writeFile("src/t/k/sub/s.txt", "s\n");
  work.makeDirectory("src/t/k/sub/hollow");
  for (const char* dir : {"full", "i1", "i2"}) work.makeDirectory(dir);
  auto backup = [&](const std::string& to, const std::string& since) {
    return runCli("backup --tree --recurse " + since + " --to " + quoted(work.join(to)) + " t",
                  src);
  };
  CliResult r = backup("full", "");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto step0 = treeOf(work.join("src/t"));
  const std::string copy0 = snapshotOf(work, work.join("src/t"), "step0");

  // Changed (same size), deleted, renamed, mode changed, added, a link retargeted.
  work.writeFile("src/t/a/one.txt", "ONE\n");
  ::utime(work.join("src/t/a/one.txt").c_str(), nullptr);
  fs::remove(work.join("src/t/a/two.txt"));
  fs::rename(work.join("src/t/a/three.txt"), work.join("src/t/a/3.txt"));
  fs::permissions(work.join("src/t/b/run.sh"), fs::perms(0700));
  work.writeFile("src/t/b/new.txt", "new\n");
  fs::remove(work.join("src/t/a/link"));
  fs::create_symlink("3.txt", work.join("src/t/a/link"));
  fs::remove_all(work.join("src/t/c/gone"));
  // A folder renamed, an empty one removed.
  fs::rename(work.join("src/t/r"), work.join("src/t/r2"));
  fs::remove(work.join("src/t/empty"));
  r = backup("i1", "--since " + quoted(work.join("full/pak.001")));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto step1 = treeOf(work.join("src/t"));
  const std::string copy1 = snapshotOf(work, work.join("src/t"), "step1");
  r = runCli("list " + quoted(work.join("i1/pak.001")), work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("same.txt"), std::string::npos) << r.out;  // unchanged: not stored
  EXPECT_NE(r.out.find("one.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run.sh"), std::string::npos) << r.out;  // its mode changed
  EXPECT_NE(r.out.find(std::string(IncrementRecord::kName)), std::string::npos) << r.out;
  // compare takes an incremental set for what it holds, its record aside.
  r = runCli("compare " + quoted(work.join("i1/pak.001")), src);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  work.writeFile("src/t/b/same.txt", "changes after all\n");
  fs::remove(work.join("src/t/b/new.txt"));
  fs::remove_all(work.join("src/t/k"));  // a folder with a folder in it
  // A folder become a file, a file become a folder (the link to it still points there).
  fs::remove_all(work.join("src/t/r2/inner"));
  work.writeFile("src/t/r2/inner", "a file now\n");
  fs::remove(work.join("src/t/a/3.txt"));
  work.writeFile("src/t/a/3.txt/inside.txt", "a folder now\n");
  r = backup("i2", "--since " + quoted(work.join("full/pak.001")) + " --since " +
                       quoted(work.join("i1/pak.001")));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto step2 = treeOf(work.join("src/t"));
  const std::string copy2 = snapshotOf(work, work.join("src/t"), "step2");

  const std::string dest = work.join("back");
  auto restore = [&](const std::string& set, bool deletions) {
    return runCli("restore --tree " + std::string(deletions ? "--apply-deletions " : "") +
                      quoted(work.join(set + "/pak.001")) + " " + quoted(dest),
                  work.path());
  };
  ASSERT_EQ(restore("full", false).status, 0);
  EXPECT_EQ(treeOf(dest + "/t"), step0);
  EXPECT_EQ(differences(copy0, dest + "/t"), "");
  r = restore("i1", true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("il suit le backup pak"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("4 répertoires supprimés"), std::string::npos) << r.err;
  EXPECT_EQ(treeOf(dest + "/t"), step1);
  EXPECT_EQ(differences(copy1, dest + "/t"), "");
  EXPECT_FALSE(fs::exists(dest + "/" + std::string(IncrementRecord::kName)));
  r = restore("i2", true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(treeOf(dest + "/t"), step2);
  EXPECT_EQ(differences(copy2, dest + "/t"), "");

  // Without --apply-deletions nothing is removed.
  const std::string other = work.join("other");
  ASSERT_EQ(runCli("restore --tree " + quoted(work.join("full/pak.001")) + " " + quoted(other),
                   work.path())
                .status,
            0);
  ASSERT_EQ(
      runCli("restore --tree " + quoted(work.join("i1/pak.001")) + " " + quoted(other), work.path())
          .status,
      0);
  EXPECT_TRUE(fs::exists(other + "/t/a/two.txt"));
  // Without the tree, the record's paths would name nothing in DEST, or the wrong file.
  r = runCli("restore --apply-deletions " + quoted(work.join("i1/pak.001")) + " " + quoted(other),
             work.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--apply-deletions demande --tree"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(other + "/t/a/two.txt"));
  EXPECT_EQ(backup("i2", "--since x").status, 2);  // no set there
  EXPECT_EQ(runCli("backup --recurse --since " + quoted(work.join("full/pak.001")) + " --to " +
                       quoted(work.join("i2")) + " t",
                   src)
                .status,
            2);  // --since needs --tree
}

// Does action to path until its change time moves: the kernel's clock for it is coarse.
void untilChangeTimeMoves(const std::string& path, const std::function<void()>& action) {
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);
  for (int tries = 0; tries < 200; ++tries) {
    action();
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  FAIL() << "the change time of " << path << " never moved";
}

// Size, mtime and mode as they were: only the change time tells, and the file is stored again.
TEST(CliIncremental, AFileWhoseChangeTimeAloneMovedIsStoredAgain) {
  TestDirectory work;
  const std::string src = work.join("src");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const std::vector<Case> cases = {
      {"same-mode.txt", [](const std::string& p) { ::chmod(p.c_str(), 0644); }},
      {"same-owner.txt",
       [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), ::getuid(), ::getgid()), 0); }},
      {"linked.txt",
       [&work](const std::string& p) {
         const std::string other = work.join("elsewhere-link");
         ::unlink(other.c_str());
         ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
       }},
      // New bytes of the same length, the modification time put back as it was.
      {"rewritten.txt",
       [](const std::string& p) {
         struct stat st {};
         ::lstat(p.c_str(), &st);
         const std::string bytes = "REWRITABLE\n";
         const int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       }},
  };
  for (const Case& c : cases) work.writeFile("src/t/" + std::string(c.name), "rewritable\n");
  work.writeFile("src/t/untouched.txt", "rewritable\n");
  for (const auto& entry : fs::directory_iterator(work.join("src/t"))) {
    fs::permissions(entry.path(), fs::perms(0644));
  }
  work.makeDirectory("full");
  work.makeDirectory("i1");
  CliResult r = runCli("backup --tree --recurse --to " + quoted(work.join("full")) + " t", src);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Case& c : cases) {
    const std::string path = work.join("src/t/" + std::string(c.name));
    untilChangeTimeMoves(path, [&] { c.change(path); });
  }
  r = runCli("backup --tree --recurse --since " + quoted(work.join("full/pak.001")) + " --to " +
                 quoted(work.join("i1")) + " t",
             src);
  ASSERT_EQ(r.status, 0) << r.err;
  r = runCli("list " + quoted(work.join("i1/pak.001")), work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Case& c : cases) EXPECT_NE(r.out.find(c.name), std::string::npos) << c.name << r.out;
  EXPECT_EQ(r.out.find("untouched.txt"), std::string::npos) << r.out;

  // The full set and the incremental one give the tree as it is now.
  const std::string dest = work.join("back");
  ASSERT_EQ(runCli("restore --tree " + quoted(work.join("full/pak.001")) + " " + quoted(dest),
                   work.path())
                .status,
            0);
  ASSERT_EQ(runCli("restore --tree --apply-deletions " + quoted(work.join("i1/pak.001")) + " " +
                       quoted(dest),
                   work.path())
                .status,
            0);
  EXPECT_EQ(treeOf(dest + "/t"), treeOf(work.join("src/t")));
}

// The root as PATH (".") is expanded into what it holds at the time; a file
// or a folder gone from it since must still be recorded as deleted.
TEST(CliIncremental, TheRootAsPathRecordsWhatLeftItsTopLevel) {
  TestDirectory work;
  work.writeFile("src/top.txt", "top\n");
  work.writeFile("src/kept.txt", "kept\n");
  work.writeFile("src/gone/inner.txt", "inner\n");
  work.writeFile("src/stays/old.txt", "old\n");
  // At the top too, a link to a folder is a link, not a folder to walk, and a FIFO is kept.
  fs::create_symlink("stays", work.join("src/to-stays"));
  ASSERT_EQ(::mkfifo(work.join("src/fifo").c_str(), 0644), 0);
  work.makeDirectory("full");
  work.makeDirectory("i1");
  CliResult r =
      runCli("backup --tree --recurse --to " + quoted(work.join("full")) + " .", work.join("src"));
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(work.join("src/top.txt"));
  fs::remove_all(work.join("src/gone"));
  fs::remove(work.join("src/stays/old.txt"));
  r = runCli("backup --tree --recurse --since " + quoted(work.join("full/pak.001")) + " --to " +
                 quoted(work.join("i1")) + " .",
             work.join("src"));
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string dest = work.join("back");
  for (const char* set : {"full", "i1"}) {
    r = runCli("restore --tree --apply-deletions " +
                   quoted(work.join(std::string(set) + "/pak.001")) + " " + quoted(dest),
               work.path());
    ASSERT_EQ(r.status, 0) << set << r.err;
  }
  EXPECT_NE(r.err.find("3 fichiers supprimés"), std::string::npos) << r.err;
  EXPECT_EQ(treeOf(dest), treeOf(work.join("src")));
  EXPECT_FALSE(fs::exists(dest + "/gone/inner.txt"));
  EXPECT_TRUE(fs::is_symlink(dest + "/to-stays"));
  EXPECT_EQ(fs::read_symlink(dest + "/to-stays"), "stays");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dest + "/fifo")));
}

TEST(CliIncremental, DeletionsNeverLeaveDestNorFollowALink) {
  TestDirectory work;
  work.makeDirectory("dest/t");
  work.writeFile("outside/victim.txt", "stays\n");
  fs::create_symlink(work.join("outside"), work.join("dest/t/a"));
  // A record as a damaged or hostile set might carry it, restored beside the tree.
  IncrementRecord record;
  record.referenceName = "pak";
  record.deleted = {"t\\a\\victim.txt", "..\\outside\\victim.txt", "t"};
  work.makeDirectory("src");
  work.writeFile("src/" + std::string(IncrementRecord::kName), record.text());
  work.makeDirectory("set");
  ASSERT_EQ(runCli("backup --tree --to " + quoted(work.join("set")) + " " +
                       std::string(IncrementRecord::kName),
                   work.join("src"))
                .status,
            0);
  const CliResult r = runCli("restore --tree --apply-deletions " +
                                 quoted(work.join("set/pak.001")) + " " + quoted(work.join("dest")),
                             work.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(fs::exists(work.join("outside/victim.txt")));
  EXPECT_TRUE(fs::is_directory(work.join("dest/t")));
  EXPECT_NE(r.err.find("sortirait de DEST"), std::string::npos) << r.err;
}

// A folder gone since the reference goes from DEST with what the reference held in it, what
// was left out by an exclusion included; never one that holds what the person put there
// since, nor a link that took a folder's place, nor one the exclusions alone keep out.
TEST(CliIncremental, AFolderGoesOnlyWithWhatTheReferenceHeld) {
  TestDirectory work;
  const std::string src = work.join("src");
  work.writeFile("src/t/d/a.txt", "a\n");
  work.writeFile("src/t/d/sub/b.txt", "b\n");
  work.writeFile("src/t/e/x.txt", "x\n");
  work.writeFile("src/t/o/x.o", "object\n");
  work.writeFile("src/t/o/y.txt", "y\n");
  work.writeFile("src/t/keep/k.o", "kept object\n");
  work.writeFile("src/t/cache/c.txt", "cached\n");
  work.writeFile("src/t/stays.txt", "stays\n");
  work.makeDirectory("full");
  work.makeDirectory("i1");
  CliResult r = runCli("backup --tree --recurse --to " + quoted(work.join("full")) + " t", src);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* gone : {"d", "e", "o"}) fs::remove_all(work.join("src/t/" + std::string(gone)));
  r = runCli("backup --tree --recurse --exclude '*.o' --exclude cache/ --since " +
                 quoted(work.join("full/pak.001")) + " --to " + quoted(work.join("i1")) + " t",
             src);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string dest = work.join("back");
  r = runCli("restore --tree " + quoted(work.join("full/pak.001")) + " " + quoted(dest),
             work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  work.writeFile("back/t/d/sub/mine.txt", "put here since\n");
  work.writeFile("outside/x.txt", "not DEST's\n");
  fs::remove_all(dest + "/t/e");
  fs::create_symlink(work.join("outside"), dest + "/t/e");
  r = runCli(
      "restore --tree --apply-deletions " + quoted(work.join("i1/pak.001")) + " " + quoted(dest),
      work.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(fs::exists(dest + "/t/d/a.txt"));
  EXPECT_FALSE(fs::exists(dest + "/t/d/sub/b.txt"));
  EXPECT_TRUE(fs::exists(dest + "/t/d/sub/mine.txt"));
  EXPECT_NE(r.err.find("le répertoire t\\d\\sub\\ n'est pas supprimé : il contient "
                       "t\\d\\sub\\mine.txt"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("le répertoire t\\d\\ n'est pas supprimé : il contient t\\d\\sub"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_symlink(dest + "/t/e"));
  EXPECT_TRUE(fs::exists(work.join("outside/x.txt")));
  EXPECT_NE(r.err.find("t\\e\\ n'est plus un répertoire"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dest + "/t/o"));  // x.o, left out now, went with its folder
  EXPECT_TRUE(fs::exists(dest + "/t/keep/k.o"));
  EXPECT_TRUE(fs::exists(dest + "/t/cache/c.txt"));
  EXPECT_TRUE(fs::exists(dest + "/t/stays.txt"));
}

// A reference whose names hold no folder (made without --tree) cannot serve a backup of a
// tree: nothing is written, and the message says why. One made with the tree serves, also
// without its attribute record, whose folders its file names give.
TEST(CliIncremental, AReferenceWithoutFolderNamesServesNoTree) {
  struct Case {
    const char* full;
    const char* incremental;
    int status;
  };
  const std::vector<Case> cases = {
      {"--recurse t", "--tree --recurse t", 2},
      {"--recurse .", "--tree --recurse .", 2},
      {"top.txt", "--tree top.txt", 0},  // no folder on either side
      {"--tree --no-attributes --recurse t", "--tree --recurse t", 0},
  };
  for (const Case& c : cases) {
    TestDirectory work;
    work.writeFile("src/top.txt", "top\n");
    work.writeFile("src/t/a.txt", "a\n");
    work.writeFile("src/t/gone/b.txt", "b\n");
    work.makeDirectory("full");
    work.makeDirectory("i1");
    const std::string src = work.join("src");
    CliResult r =
        runCli("backup " + std::string(c.full) + " --to " + quoted(work.join("full")), src);
    ASSERT_EQ(r.status, 0) << c.full << r.err;
    fs::remove_all(work.join("src/t/gone"));
    r = runCli("backup " + std::string(c.incremental) + " --since " +
                   quoted(work.join("full/pak.001")) + " --to " + quoted(work.join("i1")),
               src);
    EXPECT_EQ(r.status, c.status) << c.full << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find("ne contient aucun nom de répertoire (il a été fait sans --tree)"),
                std::string::npos)
          << r.err;
      EXPECT_TRUE(fs::is_empty(work.join("i1"))) << c.full;
      continue;
    }
    const std::string dest = work.join("back");
    for (const char* set : {"full", "i1"}) {
      r = runCli("restore --tree --apply-deletions " +
                     quoted(work.join(std::string(set) + "/pak.001")) + " " + quoted(dest),
                 work.path());
      ASSERT_EQ(r.status, 0) << c.full << r.err;
    }
    if (std::string(c.full).ends_with(" t")) {
      EXPECT_EQ(differences(work.join("src/t"), dest + "/t"), "") << c.full;
    }
  }
}

// A FIFO, a device (as root) and a further name of a file are stored again only once they
// changed, as a file is: an unchanged one costs no entry, and a changed one comes back.
TEST(CliIncremental, WhatHasNoBytesOfItsOwnIsStoredAgainOnlyWhenItChanged) {
  TestDirectory work;
  const std::string src = work.join("src");
  work.writeFile("src/t/a.txt", "a\n");
  ASSERT_EQ(::link(work.join("src/t/a.txt").c_str(), work.join("src/t/b.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(work.join("src/t/fifo").c_str(), 0644), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(work.join("src/t/null").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
  }
  for (const char* dir : {"full", "i1", "i2"}) work.makeDirectory(dir);
  auto backup = [&](const std::string& to, const std::string& since) {
    return runCli("backup --tree --recurse " + since + " --to " + quoted(work.join(to)) + " t",
                  src);
  };
  ASSERT_EQ(backup("full", "").status, 0);
  const std::string since = "--since " + quoted(work.join("full/pak.001"));
  CliResult r = backup("i1", since);
  ASSERT_EQ(r.status, 0) << r.err;
  r = runCli("list " + quoted(work.join("i1/pak.001")), work.path());
  for (const char* name : {"a.txt", "b.txt", "fifo", "null"}) {
    EXPECT_EQ(r.out.find(name), std::string::npos) << name << r.out;
  }

  fs::permissions(work.join("src/t/fifo"), fs::perms(0600));
  if (root) fs::permissions(work.join("src/t/null"), fs::perms(0600));
  work.writeFile("src/t/a.txt", "A\n");  // both names of the file
  r = backup("i2", since);
  ASSERT_EQ(r.status, 0) << r.err;
  r = runCli("list " + quoted(work.join("i2/pak.001")), work.path());
  for (const char* name : {"a.txt", "b.txt", "fifo"}) {
    EXPECT_NE(r.out.find(name), std::string::npos) << name << r.out;
  }
  if (root) {
    EXPECT_NE(r.out.find("null"), std::string::npos) << r.out;
  }
  const std::string dest = work.join("back");
  for (const char* set : {"full", "i2"}) {
    r = runCli("restore --tree --apply-deletions " +
                   quoted(work.join(std::string(set) + "/pak.001")) + " " + quoted(dest),
               work.path());
    ASSERT_EQ(r.status, 0) << set << r.err;
  }
  struct stat fifo {};
  ASSERT_EQ(::lstat((dest + "/t/fifo").c_str(), &fifo), 0);
  EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
  EXPECT_EQ(fifo.st_mode & 07777, 0600u);
  EXPECT_EQ(TestDirectory::readFile(dest + "/t/b.txt"), TestDirectory::readFile(src + "/t/b.txt"));
}

// Both names of a hard-linked file are left out while it is unchanged and stored again once it
// changes, whether the CRC decides as well or not; restored, they stay one file.
TEST(CliIncremental, EveryNameOfAHardLinkedFileIsJudgedAsTheFile) {
  for (const char* checksum : {"", " --checksum"}) {
    SCOPED_TRACE(checksum);
    TestDirectory work;
    const std::string src = work.join("src");
    work.writeFile("src/t/a.txt", "a\n");
    ASSERT_EQ(::link(work.join("src/t/a.txt").c_str(), work.join("src/t/b.txt").c_str()), 0);
    for (const char* dir : {"full", "i1", "i2"}) work.makeDirectory(dir);
    auto backup = [&](const std::string& to, const std::string& options) {
      return runCli("backup --tree --recurse" + options + " --to " + quoted(work.join(to)) + " t",
                    src);
    };
    ASSERT_EQ(backup("full", "").status, 0);
    const std::string since = " --since " + quoted(work.join("full/pak.001")) + checksum;
    auto listed = [&](const std::string& set) {
      const CliResult r = runCli("list " + quoted(work.join(set + "/pak.001")), work.path());
      std::string names;
      for (const char* name : {"a.txt", "b.txt"}) {
        if (r.out.find(name) != std::string::npos) names += std::string(name) + " ";
      }
      return names;
    };
    CliResult r = backup("i1", since);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listed("i1"), "");
    const std::string dest = work.join("back");
    auto restoreChain = [&](const std::string& later) {
      for (const std::string& set : {std::string("full"), later}) {
        const CliResult done =
            runCli("restore --tree " + quoted(work.join(set + "/pak.001")) + " " + quoted(dest),
                   work.path());
        ASSERT_EQ(done.status, 0) << set << done.err;
      }
      struct stat a {
      }, b{};
      ASSERT_EQ(::lstat((dest + "/t/a.txt").c_str(), &a), 0);
      ASSERT_EQ(::lstat((dest + "/t/b.txt").c_str(), &b), 0);
      EXPECT_EQ(a.st_ino, b.st_ino) << later;
      EXPECT_EQ(TestDirectory::readFile(dest + "/t/b.txt"),
                TestDirectory::readFile(src + "/t/a.txt"));
    };
    restoreChain("i1");

    work.writeFile("src/t/a.txt", "A\n");  // both names of the file
    r = backup("i2", since);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listed("i2"), "a.txt b.txt ");
    TestDirectory::removeTree(dest);
    restoreChain("i2");
  }
}

// A file stored without its holes is checked by the CRC of its data as the set holds it:
// unchanged, it is not stored again; with bytes written into a hole, it is.
TEST(CliIncremental, ChecksumsKnowAFileStoredWithoutItsHoles) {
  TestDirectory work;
  const std::string src = work.join("src");
  work.makeDirectory("src/t");
  const std::string sparse = work.join("src/t/sparse.img");
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
    ASSERT_EQ(::pwrite(fd, "data", 4, 5 << 20), 4);
    ::close(fd);
  }
  for (const char* dir : {"full", "i1", "i2"}) work.makeDirectory(dir);
  auto backup = [&](const std::string& to, const std::string& options) {
    return runCli("backup --tree --recurse" + options + " --to " + quoted(work.join(to)) + " t",
                  src);
  };
  ASSERT_EQ(backup("full", "").status, 0);
  const std::string since = " --since " + quoted(work.join("full/pak.001")) + " --checksum";
  auto listed = [&](const std::string& set) {
    const CliResult r = runCli("list " + quoted(work.join(set + "/pak.001")), work.path());
    return r.out.find("sparse.img") != std::string::npos;
  };
  CliResult r = backup("i1", since);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(listed("i1"));

  struct stat before {};
  ASSERT_EQ(::stat(sparse.c_str(), &before), 0);
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "more", 4, 1000), 4);
    ::close(fd);
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, sparse.c_str(), times, 0), 0);
  r = backup("i2", since);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(listed("i2"));
  const std::string dest = work.join("back");
  for (const char* set : {"full", "i2"}) {
    r = runCli(
        "restore --tree " + quoted(work.join(std::string(set) + "/pak.001")) + " " + quoted(dest),
        work.path());
    ASSERT_EQ(r.status, 0) << set << r.err;
  }
  EXPECT_EQ(TestDirectory::readFile(dest + "/t/sparse.img"), TestDirectory::readFile(sparse));
}

TEST(IncrementRecordTest, ReadsBackWhatItWritesOddNamesIncluded) {
  IncrementRecord record;
  record.referenceIdentifier = 0xf893;
  record.referenceName = "pak";
  record.deleted = {"a\\b.txt", "new\nline", "100%", "tab\there"};
  const std::string text = record.text();
  EXPECT_EQ(text,
            "PAVEK INCREMENT 1\nREFERENCE=f893;pak\nDELETED=a\\b.txt\nDELETED=new%0Aline\n"
            "DELETED=100%25\nDELETED=tab%09here\n");
  const auto back = IncrementRecord::parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->referenceIdentifier, 0xf893);
  EXPECT_EQ(back->referenceName, "pak");
  EXPECT_EQ(back->deleted, record.deleted);
  for (const char* bad :
       {"", "PAVEK INCREMENT 2\nREFERENCE=0000;p\n", "PAVEK INCREMENT 1\nREFERENCE=00;p\n",
        "PAVEK INCREMENT 1\nREFERENCE=0000;p\nDELETED=%G0\n",
        "PAVEK INCREMENT 1\nREFERENCE=0000;p\nOTHER=x\n", "PAVEK INCREMENT 1\nREFERENCE=0000;p"}) {
    EXPECT_FALSE(IncrementRecord::parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace pavek::test
