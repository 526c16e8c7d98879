#include "cli/backup_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_table.h"
#include "platform/durability.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// With --disk-size the last volume is moved out of the drive's hidden folder once the set is
// finished and its work file gone: the target folder holding its new name is synced after the
// move, so a power cut then cannot hide the set's catalogue.
TEST(BackupTarget, TheLastVolumeTakenOutIsSyncedInTheTargetFolder) {
  TestDirectory work;
  const fs::path root = work.makeDirectory("src");
  const std::string dir = work.join("set");
  const cli::BackupTarget::DiskSize size{{1457664, 512}};
  cli::BackupTarget target;
  ASSERT_EQ(target.locate(dir, false, size, root), cli::BackupTarget::kGoOn);
  ASSERT_EQ(target.mount(root, false, size), cli::BackupTarget::kGoOn);
  const std::string inDrive = target.volumeFolder();
  ASSERT_NE(inDrive, dir);
  work.writeFile(fs::path(inDrive).lexically_relative(work.path()).string() + "/pak.001",
                 std::string("PK"));

  std::vector<std::pair<SyncKind, std::string>> syncs;
  recordSyncs([&](SyncKind kind, const std::string& path) {
    // Only the target's own syncs are kept: the order of the others is not this test's.
    if (kind == SyncKind::Directory) syncs.emplace_back(kind, path);
  });
  const bool taken = target.takeOut(root);
  recordSyncs(nullptr);
  DriveTable::setCurrent(DriveTable());

  EXPECT_TRUE(taken);
  EXPECT_TRUE(fs::exists(dir + "/pak.001"));
  const auto synced = std::find_if(syncs.begin(), syncs.end(),
                                   [&](const auto& s) { return fs::equivalent(s.second, dir); });
  EXPECT_NE(synced, syncs.end()) << "the target folder was not synced after the move";
}

}  // namespace
}  // namespace pavek::test
