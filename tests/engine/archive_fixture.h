#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive_expectations.h"
#include "codec/huffman_codec.h"
#include "disk_shelf.h"
#include "engine/archive.h"
#include "platform/drive_table.h"
#include "platform/file_status.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

// The codec's stream of some bytes, made through scratch files of the test's own.
inline Bytes compressedForm(const TestDirectory& scratch, const Bytes& bytes) {
  const std::string in = scratch.writeFile("codec-in", bytes);
  const std::string out = scratch.join("codec-out");
  CompressFile(in, out);
  Bytes result = TestDirectory::readFile(out);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return result;
}

// Sources on drive c, a shelf of small disks in drive a, and a scripted user.
class ArchiveFixture : public ::testing::Test {
 protected:
  void useDisks(std::uint64_t capacity, std::uint32_t cluster = 512) {
    shelf = std::make_unique<DiskShelf>('a', capacity, cluster);
    DriveTable::setCurrent(DriveTable({Drive{'c', source.path()}, shelf->drive()}));
    shelf->attach(ui);
  }

  // Writes a source file and answers its DOS path.
  std::string file(const std::string& name, const Bytes& bytes) {
    source.writeFile(name, bytes);
    std::string dos = "c:\\" + name;
    for (auto& c : dos) {
      if (c == '/') c = '\\';
    }
    return dos;
  }

  // Backs the items up into a new set on drive a, each expected to go in, and answers the set's
  // identifier once the set is finished.
  std::uint16_t writeSet(const ArchiveOptions& options, const std::vector<std::string>& items) {
    Archive archive(ui, options);
    const std::uint16_t id = archive.setIdentifier();
    for (const auto& item : items) EXPECT_EQ(archive.AddFile(item), AddFileResult::Done) << item;
    return id;
  }

  static FileStatus status(const std::string& dosPath) {
    auto s = fileStatus(dosPath);
    EXPECT_TRUE(s.has_value()) << dosPath;
    return s.value_or(FileStatus{});
  }

  std::vector<Bytes> volumes() const { return volumesOnShelf(*shelf, "pak"); }

  std::vector<std::string> diskRequests() const {
    std::vector<std::string> out;
    for (const auto& p : ui.prompts()) {
      if (p.kind == Prompt::Kind::Disk) out.push_back(p.text);
    }
    return out;
  }

  // Compares volume by volume for readable failures.
  static void expectVolumes(const std::vector<Bytes>& actual, const std::vector<Bytes>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].size(), expected[i].size()) << "volume " << i + 1;
      EXPECT_TRUE(actual[i] == expected[i]) << "volume " << i + 1 << " differs";
    }
  }

  TestDirectory source;
  std::unique_ptr<DiskShelf> shelf;
  ScriptedUi ui;
};

}  // namespace pavek::test
