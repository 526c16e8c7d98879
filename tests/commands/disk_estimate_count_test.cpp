#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/main_commands.h"
#include "fake_main_view.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

const std::string kCounting = "Backup : au moins 1 disk de 360 Ko (comptage en cours)";

// Drive c holds big\ (three files of 300,000 bytes) and more\ (one of 400,000, in a
// subdirectory); drive a takes disks of 360 Ko, 360,446 bytes of set each.
class DiskEstimateCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    for (int i = 1; i <= 3; ++i) sized("c/big/f" + std::to_string(i) + ".bin", 300'000);
    sized("c/more/deep/g.bin", 400'000);
    auto table =
        DriveTable::parse("c=" + dir_.path() + "/c;a=" + dir_.makeDirectory("a") + "@360K");
    ASSERT_TRUE(table);
    DriveTable::setCurrent(*table);
    view_.targetDrive = "[-a-]";
  }
  void TearDown() override {
    commands_.reset();
    DriveTable::setCurrent(saved_);
  }
  void sized(const std::string& relative, std::uintmax_t bytes) {
    fs::resize_file(dir_.writeFile(relative, ""), bytes);  // sparse: nothing to write
  }
  // Runs what the worker posted to the window until the count is in.
  void countToTheEnd() {
    while (commands_->diskEstimate().counting()) {
      ASSERT_TRUE(view_.waitForPosted());
      view_.runPosted();
    }
  }
  SelectionList& list() { return commands_->selection(); }

  test::TestDirectory dir_;
  DriveTable saved_;
  test::ScriptedUi ui_;
  test::FakeMainView view_;
  std::unique_ptr<MainCommands> commands_ = std::make_unique<MainCommands>(view_, ui_);
};

TEST_F(DiskEstimateCountTest, AnUnexpandedDirectoryIsCountedOnAWorker) {
  list().AddEntry("c:\\", "[big]");
  // The window is not kept waiting: what is known so far, and that more is to come.
  EXPECT_EQ(view_.diskEstimate, kCounting);
  EXPECT_TRUE(commands_->diskEstimate().counting());
  countToTheEnd();
  EXPECT_EQ(view_.diskEstimate, "Backup : au plus 3 disks de 360 Ko");
}

TEST_F(DiskEstimateCountTest, AChangeOfTheListDropsTheCountUnderWay) {
  list().AddEntry("c:\\", "[big]");
  ASSERT_TRUE(view_.waitForPosted());  // the count of big\ is in, not yet heard
  list().AddEntry("c:\\", "[more]");
  EXPECT_EQ(view_.diskEstimate, kCounting);
  view_.runPosted(1);  // what came of the old list is dropped
  EXPECT_EQ(view_.diskEstimate, kCounting);
  countToTheEnd();
  EXPECT_EQ(view_.diskEstimate, "Backup : au plus 4 disks de 360 Ko");
  list().ClearSelection();
  EXPECT_EQ(view_.diskEstimate, "");
  EXPECT_FALSE(commands_->diskEstimate().counting());
}

// The size box counts a directory's contents with "C" and again when the backup expands it;
// the estimate counts every file once.
TEST_F(DiskEstimateCountTest, AnExpandedDirectoryIsCountedOnce) {
  list().AddEntry("c:\\", "[big]");
  countToTheEnd();
  list().ComputeTotal();
  list().ExpandAll();
  EXPECT_EQ(list().size(), 3u);
  EXPECT_EQ(list().SelectionTotal(), 1'800'000u);
  countToTheEnd();
  EXPECT_EQ(view_.diskEstimate, "Backup : au plus 3 disks de 360 Ko");
}

}  // namespace
}  // namespace pavek
