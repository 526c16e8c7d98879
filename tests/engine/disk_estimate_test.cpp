/*
 * Checks the disk count that estimateDisks gives before a backup, first on exact boundaries and
 * then against archives really written. The table cases sit on either side of the point where one
 * more byte needs another disk. The last test writes sets of files to small disks, adds up the
 * same sizes for the estimate, and requires the highest disk used not to exceed it. The French
 * texts shown to the user are checked in between.
 */
#include "engine/disk_estimate.h"

#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "engine/archive.h"

namespace pavek::test {
namespace {

// 1.44 MB disks in 512-byte clusters: every volume but the last carries more than
// 1,457,664 - 2 - 1024 - 512 = 1,456,126 bytes of the stream. One entry named "a.txt" counts
// 5 + 1 + 80 + 11 + 30 = 127 bytes of catalogue at most, the end record 53 and an extra string
// of 254 bytes at most: 307.
constexpr std::uint64_t k144 = 1'457'664;
constexpr std::uint64_t kPerVolume = 1'456'126;

// One row of the table: what labels a failure, and disks is the exact count expected for size on
// disk.
struct Case {
  const char* what;
  BackupSize size;
  DiskGeometry disk;
  std::uint32_t disks;
};

TEST(DiskEstimate, CountsTheStreamOverWhatEachVolumeSurelyHolds) {
  // With one entry the overhead is 127 + 307 = 434 bytes, so kPerVolume - 434 bytes of file fill
  // one disk and one more byte takes a second. Compression adds 1024 + 4 * 127 = 1532 bytes for
  // the catalogue.
  const Case cases[] = {
      {"nothing at all still takes a disk", {}, {k144, 512}, 1},
      {"one file filling the first disk exactly",
       {.fileBytes = kPerVolume - 434, .entries = 1, .nameBytes = 5},
       {k144, 512},
       1},
      {"one byte more",
       {.fileBytes = kPerVolume - 433, .entries = 1, .nameBytes = 5},
       {k144, 512},
       2},
      {"the code's length is in the end record",
       {.fileBytes = kPerVolume - 434, .entries = 1, .nameBytes = 5, .codeLength = 1},
       {k144, 512},
       2},
      {"a compressed catalogue counts at its longest",
       {.fileBytes = kPerVolume - 307 - (1024 + 4 * 127),
        .entries = 1,
        .nameBytes = 5,
        .compress = true},
       {k144, 512},
       1},
      {"and one byte more",
       {.fileBytes = kPerVolume - 306 - (1024 + 4 * 127),
        .entries = 1,
        .nameBytes = 5,
        .compress = true},
       {k144, 512},
       2},
      {"ten full disks", {.fileBytes = 10 * kPerVolume - 307}, {k144, 512}, 10},
      {"larger clusters leave more unused",
       {.fileBytes = 362'496 - 2 - 1024 - 1024 - 307},
       {362'496, 1024},
       1},
  };
  for (const Case& c : cases) {
    const auto estimate = estimateDisks(c.size, c.disk);
    ASSERT_TRUE(estimate) << c.what;
    EXPECT_EQ(estimate->disks, c.disks) << c.what;
    EXPECT_EQ(estimate->compress, c.size.compress) << c.what;
  }
  // The same sum gives 2048 - 2 - 1024 - 1024 = -2 bytes per volume, so there is no count to
  // return and the result is empty.
  EXPECT_FALSE(estimateDisks({}, {2048, 1024})) << "a disk that cannot take one block";
}

TEST(DiskEstimate, SaysTheDiskSizeTheFrenchWay) {
  EXPECT_EQ(diskSizeText(1'457'664), "1,44 Mo");
  // The nominal size of the disk is expected, not the division: 362,496 / 1024 is 354.
  EXPECT_EQ(diskSizeText(362'496), "360 Ko");
  EXPECT_EQ(diskSizeText(10 * 1024 * 1024), "10 Mo");
  EXPECT_EQ(diskSizeText(3ull * 512 * 1024 * 1024), "1,5 Go");
  EXPECT_EQ(diskEstimateText({1, false}, 1'457'664), "Backup : au plus 1 disk de 1,44 Mo");
  EXPECT_EQ(diskEstimateText({3, true}, 1'457'664),
            "Backup : au plus 3 disks de 1,44 Mo (moins avec la compression)");
}

// Real backups on small disks never take more disks than the estimate said.
using DiskEstimateAgainstBackups = ArchiveFixture;

TEST_F(DiskEstimateAgainstBackups, NoBackupTakesMoreDisksThanEstimated) {
  struct Shape {
    std::uint64_t capacity;
    std::uint32_t cluster;
    std::vector<std::size_t> lengths;
    bool compress;
  };
  // For the first shape a volume surely holds 4096 - 2 - 1024 - 512 = 2558 bytes; the stream is at
  // most 7000 + 3 * 130 + 307 = 7697, just over three volumes, so the estimate is 4.
  const Shape shapes[] = {
      {4096, 512, {1000, 2500, 3500}, false},
      {4096, 512, {1023, 1025, 2047, 1, 0, 3000}, false},
      {8192, 1024, {5000, 5000, 5000, 5000}, false},
      {8192, 1024, {7000, 100, 7000}, true},
      {5120, 512, std::vector<std::size_t>(40, 300), false},
  };
  int n = 0;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(n);
    useDisks(s.capacity, s.cluster);
    BackupSize size{.compress = s.compress};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < s.lengths.size(); ++i) {
      // The shape number keeps names distinct between rounds, and the name's length feeds
      // nameBytes below.
      const std::string name = "s" + std::to_string(n) + "f" + std::to_string(i) + ".bin";
      paths.push_back(file(name, pattern(s.lengths[i], static_cast<unsigned>(i + 1))));
      size.fileBytes += s.lengths[i];
      size.nameBytes += name.size();
      ++size.entries;
    }
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = static_cast<std::uint16_t>(paths.size()),
                           .compress = s.compress});
      for (const auto& p : paths) ASSERT_EQ(archive.AddFile(p), AddFileResult::Done);
      ASSERT_TRUE(archive.Finish());
    }
    const auto estimate = estimateDisks(size, {s.capacity, s.cluster});
    ASSERT_TRUE(estimate);
    // The estimate is an upper bound, so using fewer disks is correct, above all with compression.
    EXPECT_LE(shelf->highest(), static_cast<int>(estimate->disks));
    ++n;
  }
}

}  // namespace
}  // namespace pavek::test
