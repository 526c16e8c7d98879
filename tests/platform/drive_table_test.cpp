/*
 * Turns drive-list text into a DriveTable and checks where that text comes from. parse reads
 * letter=place entries separated by semicolons, each with an optional @size, and gives either a
 * table or no value; parseSize turns a size into free bytes and a cluster size. fromEnvironment
 * takes the list from PAVEK_DRIVES or falls back on defaults. The environment belongs to the whole
 * process, so those tests undo their settings before they assert.
 */
#include "platform/drive_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_directory.h"

namespace pavek {
namespace {

TEST(DriveTableParse, AcceptsLettersPathsAndSizes) {
  std::string error;
  // The entries are out of order, mix letter case and include a trailing slash, so the checks
  // below show sorting by letter, case folding and the slash being dropped.
  auto table =
      DriveTable::parse("a=/media/alice/STICK;C=/home/alice/;b=/home/alice/floppy@1.44M", &error);
  ASSERT_TRUE(table) << error;
  ASSERT_EQ(table->drives().size(), 3u);
  const Drive* a = table->find('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->root, "/media/alice/STICK");
  // Without @size there is no simulated capacity.
  EXPECT_FALSE(a->capacity);
  const Drive* b = table->find('b');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->root, "/home/alice/floppy");
  EXPECT_EQ(b->capacity, std::optional<std::uint64_t>(1457664));
  EXPECT_EQ(b->clusterSize, 512u);
  EXPECT_EQ(table->find('c')->root, "/home/alice");
  EXPECT_EQ(table->find('d'), nullptr);
  EXPECT_EQ(table->driveEntries(), (std::vector<std::string>{"[-a-]", "[-b-]", "[-c-]"}));
}

TEST(DriveTableParse, RemovableDrivesDevicesAndShelvesHaveAMediaSource) {
  test::TestDirectory dir;
  std::string error;
  // None of these places has to be ready for parsing to succeed: a missing device still yields a
  // drive, with an empty root.
  auto table = DriveTable::parse("a=removable:99@720K;b=device:/dev/pavek-no-such-device;d=shelf:" +
                                     dir.join("disks") + ";e=shelf:" + dir.join("small") + "@360K",
                                 &error);
  ASSERT_TRUE(table) << error;
  const Drive* a = table->find('a');
  ASSERT_TRUE(a->media);
  EXPECT_EQ(a->root, "");  // no 99th removable drive: not ready, but listed
  EXPECT_EQ(a->capacity, std::optional<std::uint64_t>(730112));
  EXPECT_TRUE(table->find('b')->media);
  EXPECT_EQ(table->find('b')->root, "");
  const Drive* d = table->find('d');
  ASSERT_TRUE(d->media);
  // A shelf's root is a numbered disk folder inside it, not the shelf itself. With no @size it
  // gets the 1.44M capacity.
  EXPECT_EQ(d->root, dir.join("disks/disk-001"));
  EXPECT_EQ(d->capacity, std::optional<std::uint64_t>(1457664));
  EXPECT_EQ(table->find('e')->capacity, std::optional<std::uint64_t>(362496));
  EXPECT_EQ(table->find('e')->clusterSize, 1024u);
}

TEST(DriveTableParse, ImageFoldersAreDrivesOfFloppyFormats) {
  test::TestDirectory dir;
  std::string error;
  auto table = DriveTable::parse(
      "a=images:" + dir.join("box") + ";b=images:" + dir.join("old") + "@720K", &error);
  ASSERT_TRUE(table) << error;
  ASSERT_TRUE(table->find('a')->media);
  EXPECT_EQ(table->find('a')->capacity, std::optional<std::uint64_t>(1457664));
  EXPECT_EQ(table->find('b')->capacity, std::optional<std::uint64_t>(730112));
  EXPECT_EQ(table->find('b')->clusterSize, 1024u);
  // An image is of a floppy format, in an absolute folder.
  for (const char* text : {"a=images:", "a=images:rel", "a=images:/x@100000"}) {
    // parseSize accepts 100000 as a plain byte count, but an image drive refuses it because it
    // matches no floppy format.
    EXPECT_FALSE(DriveTable::parse(text, &error)) << text;
  }
}

TEST(DriveTableParse, FloppyFormatsGiveFreeSpaceAndClusters) {
  struct Case {
    const char* text;
    std::uint64_t bytes;
    std::uint32_t cluster;
  };
  // A floppy format gives the space left for files, not the raw size: 720K is 737280 bytes raw but
  // 730112 here, which is 713 clusters of 1024. Other sizes are plain multiples, so 64K is 64 *
  // 1024 = 65536, with 512-byte clusters.
  const Case cases[] = {{"360K", 362496, 1024},
                        {"720k", 730112, 1024},
                        {"1.2M", 1213952, 512},
                        {"1.44M", 1457664, 512},
                        {"2.88M", 2931712, 1024},
                        {"100000", 100000, 512},
                        // What a person types for other sizes: KiB and MiB.
                        {"64K", 65536, 512},
                        {"100k", 102400, 512},
                        {"2M", 2097152, 512}};
  for (const auto& c : cases) {
    auto size = DriveTable::parseSize(c.text);
    ASSERT_TRUE(size) << c.text;
    EXPECT_EQ(size->first, c.bytes) << c.text;
    EXPECT_EQ(size->second, c.cluster) << c.text;
  }
}

TEST(DriveTableParse, RefusesMalformedText) {
  // A letter may appear once whatever the kind of drive, so "a=removable:1;a=/x" fails like
  // "a=/x;a=/y". A fraction is accepted in a format name such as 1.44M, but not in 1.5M.
  for (const char* text : {"",
                           "a",
                           "a=",
                           "ab=/x",
                           "1=/x",
                           "a=relative/dir",
                           "a=/x;a=/y",
                           "a=/x@1.5M",
                           "a=/x@12Q",
                           "a=/x@64KB",
                           "a=/x@0",
                           "=/x",
                           "a=removable:",
                           "a=removable:0",
                           "a=removable:x",
                           "a=removable:123",
                           "a=device:sdb",
                           "a=shelf:",
                           "a=shelf:rel",
                           "a=removable:1;a=/x"}) {
    std::string error;
    EXPECT_FALSE(DriveTable::parse(text, &error)) << text;
    // Empty text must be refused too, but no message is required for it.
    if (*text != '\0') {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
}

TEST(DriveTableEnvironment, DefaultsGiveHomeAsCAndADiskShelf) {
  test::TestDirectory home;
  const char* oldHome = std::getenv("HOME");
  // Copied before setenv runs, since the pointer from getenv may not survive a change to the
  // variable.
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
  ::unsetenv("PAVEK_DRIVES");
  // The table is built while the variables are set and checked after they are put back: a failed
  // ASSERT leaves the test at once and would otherwise pass the altered HOME on to later tests.
  DriveTable table = DriveTable::fromEnvironment();
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);

  ASSERT_NE(table.find('c'), nullptr);
  EXPECT_EQ(table.find('c')->root, home.path());
  const Drive* a = table.find('a');
  ASSERT_NE(a, nullptr);
  if (a->capacity) {  // this machine has no removable drive
    EXPECT_EQ(*a->capacity, 1457664u);
    EXPECT_EQ(a->root, home.path() + "/data/pavek/shelf/disk-001");
    // Building the table also creates the shelf's first disk folder.
    EXPECT_TRUE(std::filesystem::is_directory(a->root));
  }
}

TEST(DriveTableEnvironment, PavekDrivesWins) {
  ::setenv("PAVEK_DRIVES", "b=/srv/b;c=/srv/c@720K", 1);
  DriveTable table = DriveTable::fromEnvironment();
  ::unsetenv("PAVEK_DRIVES");
  // The variable replaces the defaults instead of adding to them, so no a: appears.
  EXPECT_EQ(table.driveEntries(), (std::vector<std::string>{"[-b-]", "[-c-]"}));
  EXPECT_EQ(table.find('c')->clusterSize, 1024u);
}

}  // namespace
}  // namespace pavek
