#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "engine/opened_set.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// The writer counts a disk's free space down from the platform's answers and asks again only
// near the disk's end. Whatever else fills the disk before its last blocks is seen there: the
// volume ends where the disk does, with no write error, and every file can be read back.
class ArchiveFreeCount : public ArchiveFixture {};

TEST_F(ArchiveFreeCount, WhatElseFillsTheDiskBeforeItsLastBlocksIsSeen) {
  constexpr std::uint64_t kCapacity = 128 * 1024;
  // Left before the intruder comes: out of the last blocks, within the per-form asking.
  struct Case {
    std::uint64_t leftWhenItComes;
    std::uint64_t intruder;
  };
  for (const Case c :
       {Case{60 * 1024, 8 * 1024}, Case{30 * 1024, 12 * 1024}, Case{20 * 1024, 3 * 1024}}) {
    SCOPED_TRACE("intruder of " + std::to_string(c.intruder) + " bytes with " +
                 std::to_string(c.leftWhenItComes) + " left");
    ui = ScriptedUi();
    useDisks(kCapacity);
    std::vector<std::string> paths;
    for (int i = 0; i < 60; ++i) {
      paths.push_back(
          file("f" + std::to_string(i) + ".bin",
               pattern(2500 + 37 * static_cast<std::size_t>(i), static_cast<unsigned>(i))));
    }
    bool came = false;
    ui.onPump([&] {
      if (came || shelf->current() != 1) return;
      std::error_code ec;
      const auto written = fs::file_size(shelf->diskFolder(1) + "/pak.001", ec);
      if (ec || written + c.leftWhenItComes < kCapacity) return;
      shelf->writeFile(1, "other.bin", Bytes(c.intruder, 0x5a));
      came = true;
    });
    {
      Archive archive(ui, {.basePath = "a:\\pak.",
                           .driveLetter = 'a',
                           .fileCount = static_cast<std::uint16_t>(paths.size())});
      for (const auto& p : paths) ASSERT_EQ(archive.AddFile(p), AddFileResult::Done);
      EXPECT_TRUE(archive.Finish());
    }
    ui.onPump({});
    EXPECT_TRUE(came);
    EXPECT_TRUE(ui.allExpectationsMet()) << "no write error on disk 1";
    const auto one = shelf->readFile(1, "pak.001");
    EXPECT_LE((one.size() + 511) / 512 * 512 + c.intruder, kCapacity);
    ScriptedUi reader;
    shelf->attach(reader);
    OpenedSet set(reader, 'a');
    EXPECT_EQ(set.entries().size(), paths.size());
  }
}

}  // namespace
}  // namespace pavek::test
