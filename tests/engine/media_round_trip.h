#pragma once

// A backup written through drive a: and read back through it, whatever the drive stands for
// (a removable drive, a disk shelf, a real block device), with a scripted user.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_expectations.h"
#include "engine/archive.h"
#include "engine/desarchive.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

class MediaRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DriveTable::current();
    std::filesystem::create_directories(place.join("tmp"));
    std::filesystem::create_directories(place.join("dest"));
    if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
    ::setenv("TMPDIR", place.join("tmp").c_str(), 1);
  }
  void TearDown() override {
    DriveTable::setCurrent(saved_);
    if (oldTmp_) {
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Source files c:\src\fN.bin of the given sizes, bytes that do not compress.
  void makeSources(const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::string name = "src/f" + std::to_string(i) + ".bin";
      sources.emplace_back(name, pattern(sizes[i], static_cast<unsigned>(i + 1)));
      place.writeFile(name, sources.back().second);
    }
  }

  void backup(ScriptedUi& ui) {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = static_cast<std::uint16_t>(sources.size()),
                         .tree = true});
    for (const auto& [name, bytes] : sources) {
      std::string dos = "c:\\" + name;
      for (char& c : dos) c = c == '/' ? '\\' : c;
      ASSERT_EQ(archive.AddFile(dos), AddFileResult::Done) << name;
    }
  }

  // Restores every entry into c:\dest\ and compares it with its source.
  void restoreAndCompare(ScriptedUi& ui) {
    Desarchive reader(ui, 'a');
    ASSERT_EQ(reader.refused, 0);
    ASSERT_EQ(reader.EntryCount(), sources.size());
    std::vector<CatalogueEntry> entries(sources.size());
    std::uint32_t total = 0;
    for (auto& e : entries) {
      ASSERT_TRUE(reader.ReadNextEntry(e));
      total += e.locator.storedLength;
    }
    reader.SetTotal(total);
    reader.ShowProgress();
    for (const auto& e : entries) {
      EXPECT_EQ(reader.ExtractEntry(e.locator, e.name, "c:\\dest\\", 1, &e.status),
                ExtractResult::Done)
          << e.name;
    }
    reader.HideProgress();
    for (const auto& [name, bytes] : sources) {
      EXPECT_EQ(TestDirectory::readFile(place.join("dest/" + name)), bytes) << name;
    }
  }

  static int diskRequests(const ScriptedUi& ui) {
    int n = 0;
    for (const auto& p : ui.prompts()) n += p.kind == Prompt::Kind::Disk;
    return n;
  }

  TestDirectory place;  // drive c: sources, destination, temporary files
  std::vector<std::pair<std::string, Bytes>> sources;

 private:
  DriveTable saved_;
  std::optional<std::string> oldTmp_;
};

}  // namespace pavek::test
