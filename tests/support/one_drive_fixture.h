#pragma once

#include <gtest/gtest.h>

#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

// A test with one drive, c:, over an empty folder of its own, and a scripted UI; the drive
// table in place before the test comes back after it.
class OneDriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    auto table = DriveTable::parse("c=" + dir_.makeDirectory("c"));
    ASSERT_TRUE(table);
    DriveTable::setCurrent(*table);
  }
  void TearDown() override { DriveTable::setCurrent(saved_); }

  TestDirectory dir_;
  DriveTable saved_;
  ScriptedUi ui_;
};

}  // namespace pavek::test
