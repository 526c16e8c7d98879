#include "engine/set_recovery.h"

#include <filesystem>

#include "archive_fixture.h"
#include "engine/archive.h"
#include "engine/attribute_record.h"
#include "engine/crc32.h"
#include "engine/opened_set.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// A backup on 4096-byte disks seen as a kill would leave it: after its third file, the work
// file and the volumes written so far are copied aside, then the backup goes on and ends.
// a.bin and b.bin lie on volume 1; c.bin's locator names the end of volume 1 and its data
// fills volume 2 from offset 2; d.bin is written after the copy.
class SetRecovery : public ArchiveFixture {
 protected:
  void SetUp() override {
    useDisks(4096, 512);
    const std::string paths[] = {file("a.bin", a), file("b.bin", b), file("c.bin", c),
                                 file("d.bin", pattern(500, 4))};
    Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 4});
    id = archive.setIdentifier();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(archive.AddFile(paths[i]), AddFileResult::Done);
    statuses = {status(paths[0]), status(paths[1]), status(paths[2])};
    ASSERT_FALSE(archive.workFile().empty());
    fs::copy_file(archive.workFile(), kept.join("work.catalogue"));
    for (int disk = 1; disk <= shelf->highest(); ++disk) {
      for (const auto& name : shelf->fileNames(disk)) {
        fs::copy_file(shelf->diskFolder(disk) + "/" + name, kept.join(name));
      }
    }
    EXPECT_EQ(archive.AddFile(paths[3]), AddFileResult::Done);
    ASSERT_TRUE(archive.Finish());
    EXPECT_FALSE(fs::exists(archive.workFile())) << "a finished set leaves no work file";
  }

  std::optional<UnfinishedSet> unfinished() const {
    return SetJournal::read(kept.join("work.catalogue"));
  }
  std::optional<std::string> volumePath(std::uint16_t n) const {
    char name[16];
    std::snprintf(name, sizeof name, "pak.%03u", static_cast<unsigned>(n));
    if (!fs::exists(kept.join(name))) return std::nullopt;
    return kept.join(name);
  }
  Recovery recover(const UnfinishedSet& set, std::string_view code = {}) const {
    return recoverSet(
        set, [this](std::uint16_t n) { return volumePath(n); }, kept.path(), code);
  }

  Bytes a = pattern(1000, 1), b = pattern(2500, 2), c = pattern(3500, 3);
  std::vector<FileStatus> statuses;
  std::uint16_t id = 0;
  TestDirectory kept;
};

TEST_F(SetRecovery, TheWorkFileTellsTheSetAndItsEntriesWrittenWhole) {
  const auto set = unfinished();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->archiveName, "pak");
  EXPECT_EQ(set->setIdentifier, id);
  EXPECT_EQ(set->codeCheck, "");
  ASSERT_EQ(set->volumes.size(), 2u);
  EXPECT_EQ(set->volumes[1].first, 2);
  ASSERT_EQ(set->entries.size(), 3u);
  EXPECT_EQ(set->entries[2].name, "c.bin");
  EXPECT_EQ(set->entries[2].locator, (Locator{1, 3502, 3500, 0}));
  EXPECT_FALSE(set->cutOff) << "the copy was taken between two files";
}

TEST_F(SetRecovery, ANewLastVolumeHoldsTheCatalogueOfTheEntriesAndTheEndRecord) {
  const auto set = unfinished();
  ASSERT_TRUE(set);
  const Recovery r = recover(*set);
  ASSERT_EQ(r.result, RecoveryResult::Recovered);
  EXPECT_EQ(r.saved, 3u);
  EXPECT_EQ(r.dropped, 0u);
  EXPECT_EQ(r.lastVolume, kept.join("pak.003"));
  EXPECT_FALSE(fs::exists(kept.join("work.catalogue")));

  // Each entry as the writer made it, with the CRC-32 of its file in its extra string; the end
  // record carries that of the catalogue.
  Bytes catalogue = entryBytes("a.bin", {1, 2, 1000, 0}, statuses[0], crcField(a));
  for (const Bytes& e : {entryBytes("b.bin", {1, 1002, 2500, 0}, statuses[1], crcField(b)),
                         entryBytes("c.bin", {1, 3502, 3500, 0}, statuses[2], crcField(c))}) {
    catalogue.insert(catalogue.end(), e.begin(), e.end());
  }
  const std::string catalogueCrc = crcField(catalogue);
  Bytes expected;
  put16(expected, id);
  expected.insert(expected.end(), catalogue.begin(), catalogue.end());
  expected.push_back(0);  // no code
  expected.insert(expected.end(), catalogueCrc.begin(), catalogueCrc.end());
  expected.push_back(0);
  const Bytes where = locatorBytes({3, 2, static_cast<std::uint32_t>(catalogue.size()), 0});
  expected.insert(expected.end(), where.begin(), where.end());
  const Bytes st = statusBytes(FileStatus{});
  expected.insert(expected.end(), st.begin(), st.end());
  put16(expected, static_cast<std::uint16_t>(53 + catalogueCrc.size()));
  put32(expected, 3);
  expected.insert(expected.end(), {'P', 'E', 'n', 'd'});
  EXPECT_TRUE(TestDirectory::readFile(r.lastVolume) == expected);
}

TEST_F(SetRecovery, EntriesWhoseDataIsNotAllThereAreLeftOut) {
  struct Case {
    const char* what;
    std::function<void(const TestDirectory&)> damage;
    std::uint32_t saved;
    std::vector<std::uint16_t> missing;  // a volume cut short is there, only shorter
  };
  const Case cases[] = {
      {"volume 2 cut short",
       [](const TestDirectory& d) { fs::resize_file(d.join("pak.002"), 3000); },
       2,
       {}},
      {"volume 2 of another set",
       [](const TestDirectory& d) {
         auto bytes = TestDirectory::readFile(d.join("pak.002"));
         bytes[0] ^= 0xff;
         d.writeFile("pak.002", bytes);
       },
       2,
       {2}},
  };
  const Bytes work = TestDirectory::readFile(kept.join("work.catalogue"));
  const Bytes one = TestDirectory::readFile(kept.join("pak.001"));
  const Bytes two = TestDirectory::readFile(kept.join("pak.002"));
  for (const Case& k : cases) {
    kept.writeFile("work.catalogue", work);
    kept.writeFile("pak.001", one);
    kept.writeFile("pak.002", two);
    fs::remove(kept.join("pak.003"));
    k.damage(kept);
    const auto set = unfinished();
    ASSERT_TRUE(set) << k.what;
    const Recovery r = recover(*set);
    EXPECT_EQ(r.result, RecoveryResult::Partial) << k.what;
    EXPECT_EQ(r.saved, k.saved) << k.what;
    EXPECT_EQ(r.dropped, 3 - k.saved) << k.what;
    EXPECT_EQ(r.missingVolumes, k.missing) << k.what;
    EXPECT_TRUE(fs::exists(kept.join("pak.003"))) << k.what;
    EXPECT_TRUE(fs::exists(kept.join("work.catalogue")))
        << k.what << ": the work file stays while entries are missing";
  }
}

// Volume 1 is found again only where the disk holding it is asked for; without it nothing is
// written and the work file stays, with it every entry is saved.
TEST_F(SetRecovery, AMissingVolumeIsAskedForAndWithoutItNothingIsWritten) {
  const Bytes one = TestDirectory::readFile(kept.join("pak.001"));
  fs::remove(kept.join("pak.001"));
  auto set = unfinished();
  ASSERT_TRUE(set);
  std::vector<std::uint16_t> asked;
  const auto refuse = [&](std::uint16_t n) {
    asked.push_back(n);
    return false;
  };
  // c.bin's locator names the end of volume 1, which a reader must find first.
  Recovery r = recoverSet(
      *set, [this](std::uint16_t n) { return volumePath(n); }, kept.path(), {}, refuse);
  EXPECT_EQ(r.result, RecoveryResult::NothingSaved);
  EXPECT_EQ(asked, std::vector<std::uint16_t>{1});
  EXPECT_EQ(r.missingVolumes, std::vector<std::uint16_t>{1});
  EXPECT_FALSE(fs::exists(kept.join("pak.003"))) << "a set with no file is never written";
  EXPECT_TRUE(fs::exists(kept.join("work.catalogue")));

  asked.clear();
  const auto insert = [&](std::uint16_t n) {
    asked.push_back(n);
    kept.writeFile("pak.001", one);
    return true;
  };
  r = recoverSet(
      *set, [this](std::uint16_t n) { return volumePath(n); }, kept.path(), {}, insert);
  EXPECT_EQ(r.result, RecoveryResult::Recovered);
  EXPECT_EQ(asked, std::vector<std::uint16_t>{1});
  EXPECT_EQ(r.saved, 3u);
  EXPECT_FALSE(fs::exists(kept.join("work.catalogue")));
}

// Volume 1 was closed whole before the copy: a file of its name with the set's identifier but
// other bytes or another length (another set that drew the same identifier) is not taken.
TEST_F(SetRecovery, AClosedVolumeIsKnownByItsLengthAndChecksum) {
  const auto set = unfinished();
  ASSERT_TRUE(set);
  ASSERT_EQ(set->sealed.count(1), 1u);
  EXPECT_EQ(set->sealed.at(1).length, fs::file_size(kept.join("pak.001")));
  EXPECT_EQ(set->sealed.at(1).crc, Crc32::of(TestDirectory::readFile(kept.join("pak.001"))));
  EXPECT_EQ(set->sealed.count(2), 0u) << "volume 2 was still being written";

  const Bytes one = TestDirectory::readFile(kept.join("pak.001"));
  const Bytes work = TestDirectory::readFile(kept.join("work.catalogue"));
  Bytes changed = one;
  changed[500] ^= 0x01;
  Bytes longer = one;
  longer.push_back(0);
  for (const Bytes& other : {changed, longer}) {
    kept.writeFile("pak.001", other);
    kept.writeFile("work.catalogue", work);
    fs::remove(kept.join("pak.003"));
    const Recovery r = recover(*set);
    EXPECT_EQ(r.result, RecoveryResult::NothingSaved);
    EXPECT_EQ(r.missingVolumes, std::vector<std::uint16_t>{1});
  }
  kept.writeFile("pak.001", one);
  EXPECT_EQ(recover(*set).result, RecoveryResult::Recovered);
}

// A recovery that had to leave entries out is done again, whole, once the volume is back: its
// own last volume is replaced, never by one saving less.
TEST_F(SetRecovery, ARecoveryWithMissingEntriesCanBeDoneAgain) {
  const Bytes two = TestDirectory::readFile(kept.join("pak.002"));
  fs::resize_file(kept.join("pak.002"), 3000);
  auto set = unfinished();
  ASSERT_TRUE(set);
  Recovery r = recover(*set);
  ASSERT_EQ(r.result, RecoveryResult::Partial);
  EXPECT_EQ(r.saved, 2u);
  const Bytes partial = TestDirectory::readFile(kept.join("pak.003"));
  fs::remove(kept.join("pak.002"));
  EXPECT_EQ(recover(*set).result, RecoveryResult::EarlierKept) << "saving less";
  EXPECT_TRUE(TestDirectory::readFile(kept.join("pak.003")) == partial);
  kept.writeFile("pak.002", two);
  r = recover(*set);
  EXPECT_EQ(r.result, RecoveryResult::Recovered);
  EXPECT_EQ(r.saved, 3u);
  EXPECT_FALSE(fs::exists(kept.join("work.catalogue")));
  EXPECT_FALSE(fs::exists(kept.join("pak.003.part")));
}

TEST_F(SetRecovery, ARecordCutShortEndsTheWorkFile) {
  auto work = TestDirectory::readFile(kept.join("work.catalogue"));
  work.resize(work.size() - 3);  // into c.bin's entry record
  kept.writeFile("work.catalogue", work);
  const auto set = unfinished();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->entries.size(), 2u);
  EXPECT_EQ(set->cutOff, "c.bin") << "its writing began";
  kept.writeFile("work.catalogue", Bytes{'P', 'A', 'V', 'E', 'K'});
  EXPECT_FALSE(unfinished());
}

TEST_F(SetRecovery, ASetFinishedBeforeItsWorkFileWentNeedsNothing) {
  // The set as it was finished, and its work file as it stood just before it went: one more
  // record, volume 3 created ('V', length, number, host path).
  ASSERT_EQ(shelf->highest(), 3);
  for (int disk = 1; disk <= 3; ++disk) {
    const std::string name = "pak.00" + std::to_string(disk);
    fs::copy_file(shelf->diskFolder(disk) + "/" + name, kept.join(name),
                  fs::copy_options::overwrite_existing);
  }
  Bytes work = TestDirectory::readFile(kept.join("work.catalogue"));
  const std::string path = kept.join("pak.003");
  work.push_back('V');
  put16(work, static_cast<std::uint16_t>(2 + path.size()));
  put16(work, 3);
  work.insert(work.end(), path.begin(), path.end());
  kept.writeFile("work.catalogue", work);
  const auto set = unfinished();
  ASSERT_TRUE(set);
  const Bytes last = TestDirectory::readFile(path);
  const Recovery r = recover(*set);
  EXPECT_EQ(r.result, RecoveryResult::Finished);
  EXPECT_FALSE(fs::exists(kept.join("pak.004")));
  EXPECT_TRUE(TestDirectory::readFile(path) == last);
  EXPECT_FALSE(fs::exists(kept.join("work.catalogue")));
}

TEST_F(SetRecovery, NeverWritesOverAFileOrWithAnotherCode) {
  const auto set = unfinished();
  ASSERT_TRUE(set);
  EXPECT_EQ(recover(*set, "code").result, RecoveryResult::CodeRefused);
  kept.writeFile("pak.003", "à moi");
  const Recovery r = recover(*set);
  EXPECT_EQ(r.result, RecoveryResult::TargetExists);
  EXPECT_EQ(TestDirectory::readFile(kept.join("pak.003")),
            Bytes({0xc3, 0xa0, 0x20, 0x6d, 0x6f, 0x69}));
  EXPECT_TRUE(fs::exists(kept.join("work.catalogue")));
}

}  // namespace
}  // namespace pavek::test

namespace pavek::test {
namespace {

class SetRecoveryOfAttributes : public ArchiveFixture {};

// Refused the disk for its catalogue after the attribute record went out, the set's work file
// holds that record beside the file: recover keeps both in the new catalogue but counts, and so
// tells, only the file.
TEST_F(SetRecoveryOfAttributes, TheRecordIsKeptButNotCountedAsAFile) {
  useDisks(4096, 512);
  ui.onDiskRequest([](int, std::string_view) { return Answer::Cancel; });
  ui.expectMessage(
      "Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a été refusé. Les "
      "fichiers déjà écrits pourront être sauvés au prochain démarrage, ou par pavek-cli recover.");
  const Bytes data = pattern(3400, 1);  // the data and the record fill disk 1, not the catalogue
  std::string workFile;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1, .attributes = true});
    ASSERT_EQ(archive.AddFile(file("a.bin", data)), AddFileResult::Done);
    ASSERT_FALSE(archive.Finish());
    workFile = archive.workFile();
  }
  EXPECT_TRUE(ui.allExpectationsMet());
  const auto set = SetJournal::read(workFile);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->entries.size(), 2u);
  ASSERT_TRUE(AttributeRecord::marks(set->entries[1]));

  const std::string folder = shelf->diskFolder(2);
  fs::create_directories(folder);
  const Recovery r = recoverSet(*set,
                                [this](std::uint16_t n) -> std::optional<std::string> {
                                  if (n != 1) return std::nullopt;
                                  return shelf->diskFolder(1) + "/pak.001";
                                },
                                folder, {});
  ASSERT_EQ(r.result, RecoveryResult::Recovered);
  EXPECT_EQ(r.saved, 1u);
  EXPECT_EQ(r.dropped, 0u);
  EXPECT_EQ(r.lastVolume, folder + "/pak.002");

  ScriptedUi reader;
  shelf->attach(reader);
  shelf->insert(2);
  OpenedSet opened(reader, 'a');
  ASSERT_TRUE(opened.isOpen());
  EXPECT_EQ(opened.countedEntries(), 2u) << "the end record counts the record as an entry";
  ASSERT_EQ(opened.entries().size(), 1u);
  EXPECT_EQ(opened.entries()[0].name, "a.bin");
  EXPECT_NE(opened.attributes(), nullptr);
}

// Whenever the backup could be killed (at each block it writes, and after each file) the work
// file as it is on the file system claims only stored forms the volume's file holds whole, and
// names the file being written whenever its bytes are there in part: with the writer reading
// the files itself, and with workers reading them ahead.
class WorkFileOrder : public ArchiveFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WorkFileOrder, TheWorkFileClaimsOnlyWhatTheVolumeHoldsAndNamesAFileCutOff) {
  useDisks(32 << 20, 512);
  const std::vector<std::string> paths = {
      file("a.bin", pattern(3000, 1)), file("big.bin", pattern(5 << 20, 2)),
      file("c.bin", pattern(2000, 3)), file("mid.bin", pattern(1536 << 10, 4)),
      file("d.bin", pattern(700, 5))};
  Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 5});
  archive.workAhead(paths, GetParam());
  const std::string volume = shelf->diskFolder(1) + "/pak.001";
  int partly = 0;  // moments when a form was on the file system in part
  const auto check = [&](std::size_t done, const char* when) {
    const auto set = SetJournal::read(archive.workFile());
    ASSERT_TRUE(set) << when;
    const std::uint64_t onDisk = fs::exists(volume) ? fs::file_size(volume) : 0;
    std::uint64_t claimed = 2;
    for (const auto& e : set->entries) {
      EXPECT_LE(e.locator.offset + e.locator.storedLength, onDisk) << e.name << " " << when;
      claimed = std::max<std::uint64_t>(claimed, e.locator.offset + e.locator.storedLength);
    }
    EXPECT_GE(set->entries.size(), done) << when;
    if (onDisk > claimed) {
      ++partly;
      EXPECT_TRUE(set->cutOff) << "bytes beyond the last entry, no file named, " << when;
    }
  };
  std::size_t done = 0;
  ui.onPump([&] { check(done, "while writing"); });
  for (const auto& p : paths) {
    ASSERT_EQ(archive.AddFile(p), AddFileResult::Done) << p;
    ++done;
    check(done, "after a file");
  }
  ui.onPump({});
  EXPECT_GT(partly, 0) << "no moment had a form there in part";
  ASSERT_TRUE(archive.Finish());
}

// A volume's seal in the work file is its length and the CRC-32 of its bytes, whether the
// writer read the files itself or workers read them ahead (their forms then go from the
// workers' buffers, the volume's CRC carried on from each file's).
TEST_P(WorkFileOrder, EachVolumesSealIsItsLengthAndTheCrcOfItsBytes) {
  useDisks(64 << 10, 512);
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    paths.push_back(
        file("f" + std::to_string(i) + ".bin",
             pattern(static_cast<std::size_t>(1000 + i * 613), static_cast<unsigned>(i))));
  }
  Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 24});
  archive.workAhead(paths, GetParam());
  std::size_t sealsSeen = 0;
  ui.onDiskRequest([&](int volume, const std::string&) {
    const auto set = SetJournal::read(archive.workFile());
    EXPECT_TRUE(set);
    if (set) {
      for (const auto& [number, seal] : set->sealed) {
        char name[16];
        std::snprintf(name, sizeof name, "/pak.%03u", static_cast<unsigned>(number));
        const Bytes bytes = TestDirectory::readFile(shelf->diskFolder(number) + name);
        EXPECT_EQ(seal.length, bytes.size()) << "volume " << number;
        EXPECT_EQ(seal.crc, Crc32::of(bytes)) << "volume " << number;
        ++sealsSeen;
      }
    }
    shelf->insert(volume == UiServices::kLastDisk ? shelf->highest() : volume);
    return Answer::Ok;
  });
  for (const auto& p : paths) ASSERT_EQ(archive.AddFile(p), AddFileResult::Done) << p;
  ASSERT_TRUE(archive.Finish());
  EXPECT_GE(sealsSeen, 2u) << "the files fill more than two disks";
}

INSTANTIATE_TEST_SUITE_P(Readers, WorkFileOrder, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace pavek::test
