#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/main_commands.h"
#include "fake_main_view.h"
#include "platform/current_directories.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

using Texts = std::vector<std::string>;

// The dialog's commands over a fake view, on two drives in a scratch directory:
//   c:  AUTOEXEC.BAT (10)  Readme.TXT (20)  locked.txt (8, read-only)  [x] (3, a file)
//       TMP/ (empty)  DotOnly/ .keep (1)
//       DOS/ Edit.COM (100)  Util/ a.txt (5)  Deep/ b.bin (7)
//   a:  Disk.TXT (4)
// The person's part: picking a drive, clicking and double clicking an entry of FileBrow,
// selecting rows of Selected, pressing a button.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    dir_.writeFile("c/AUTOEXEC.BAT", std::string(10, 'a'));
    dir_.writeFile("c/Readme.TXT", std::string(20, 'r'));
    dir_.writeFile("c/locked.txt", "12345678");
    ::chmod(dir_.join("c/locked.txt").c_str(), 0444);
    dir_.writeFile("c/[x]", "xxx");
    dir_.makeDirectory("c/TMP");
    dir_.writeFile("c/DotOnly/.keep", "k");
    dir_.writeFile("c/DOS/Edit.COM", std::string(100, 'e'));
    dir_.writeFile("c/DOS/Util/a.txt", "aaaaa");
    dir_.writeFile("c/DOS/Util/Deep/b.bin", "bbbbbbb");
    dir_.writeFile("a/Disk.TXT", "dddd");
    useDrives("c=" + dir_.join("c") + ";a=" + dir_.join("a"));
    CurrentDirectories::instance().reset();
  }
  void TearDown() override {
    DriveTable::setCurrent(saved_);
    CurrentDirectories::instance().reset();
  }

  void useDrives(const std::string& text) {
    std::optional<DriveTable> table = DriveTable::parse(text);
    ASSERT_TRUE(table.has_value());
    DriveTable::setCurrent(*table);
  }

  void pickDrive(const std::string& entry) {
    view_.driveSelected = entry;
    commands_.browsing().DriveChanged();
  }
  // A click selects the entry and reports the change; a double click is that click and the
  // double click itself, as the window reports them.
  void click(const std::string& entry) {
    ASSERT_TRUE(shows(entry)) << entry << " is not in FileBrow";
    view_.fileSelected = entry;
    commands_.browsing().FileClicked();
  }
  void doubleClick(const std::string& entry) {
    click(entry);
    commands_.browsing().FileDoubleClicked();
  }
  bool shows(const std::string& entry) const {
    return std::find(view_.files.begin(), view_.files.end(), entry) != view_.files.end();
  }
  void selectRows(std::vector<std::size_t> rows) { view_.rowsSelected = std::move(rows); }

  Texts items() const { return commands_.selection().texts(); }
  std::string sizeBox() const { return view_.totals.empty() ? "" : view_.totals.back(); }
  const std::string& CurrentPath() const { return commands_.browsing().CurrentPath(); }

  TestDirectory dir_;
  DriveTable saved_;
  ScriptedUi ui_;
  FakeMainView view_;
  MainCommands commands_{view_, ui_};
};

}  // namespace pavek::test
