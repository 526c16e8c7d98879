// Entries with data whose names give no file name ("", ".", "\") are named as not restored,
// and the restore fails; the other entries of the set are restored.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void put(Bytes& out, std::uint64_t value, int bytes) {
  // Fields wider than eight bytes (the times) are zero past the value's own bytes.
  for (int i = 0; i < bytes; ++i) {
    out.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
  }
}

// One volume: the identifier, each entry's bytes raw, the catalogue raw, the 53-byte end record.
Bytes oneVolumeSet(const std::vector<std::pair<std::string, std::string>>& entries) {
  Bytes volume;
  put(volume, 0x9abc, 2);
  Bytes catalogue;
  for (const auto& [name, data] : entries) {
    catalogue.insert(catalogue.end(), name.begin(), name.end());
    catalogue.push_back(0);  // the name's zero
    catalogue.push_back(0);  // an empty extra string
    put(catalogue, 1, 2);
    put(catalogue, static_cast<std::uint32_t>(volume.size()), 4);
    put(catalogue, static_cast<std::uint32_t>(data.size()), 4);
    catalogue.push_back(0);                                      // raw
    put(catalogue, 0, 4);                                        // st_dev, st_ino
    put(catalogue, 0x8000 | 0x0100 | 0x0080, 2);                 // st_mode: a writable file
    put(catalogue, 1, 2);                                        // st_nlink
    put(catalogue, 0, 6);                                        // st_uid, st_gid, st_rdev
    put(catalogue, static_cast<std::uint32_t>(data.size()), 4);  // st_size
    put(catalogue, 0, 12);                                       // the times
    volume.insert(volume.end(), data.begin(), data.end());
  }
  const auto catalogueAt = static_cast<std::uint32_t>(volume.size());
  volume.insert(volume.end(), catalogue.begin(), catalogue.end());
  volume.push_back(0);  // no code
  volume.push_back(0);  // an empty extra string
  put(volume, 1, 2);
  put(volume, catalogueAt, 4);
  put(volume, static_cast<std::uint32_t>(catalogue.size()), 4);
  volume.push_back(0);
  volume.insert(volume.end(), 30, 0);
  put(volume, 53, 2);
  put(volume, static_cast<std::uint32_t>(entries.size()), 4);
  for (const char c : std::string("PEnd")) volume.push_back(static_cast<std::uint8_t>(c));
  return volume;
}

TEST(CliNamelessEntries, AreNamedAsNotRestoredAndTheRestoreFails) {
  TestDirectory work;
  work.writeFile("set/pak.001", oneVolumeSet({{".", "dot"},
                                              {"", "empty name"},
                                              {"\\", "backslash"},
                                              {"kept.txt", "kept\n"},
                                              {"dir\\.", "dot below dir"}}));
  const std::string set = quoted(work.join("set/pak.001"));
  for (const std::string tree : {"", " --tree"}) {
    SCOPED_TRACE(tree);
    const std::string dest = work.join("rest" + tree.substr(std::min<std::size_t>(tree.size(), 3)));
    const CliResult r = runCli("restore" + tree + " " + set + " " + quoted(dest), work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    for (const std::string name : {".", "", "\\", "dir\\."}) {
      EXPECT_NE(r.err.find("« " + name + " » ne donne aucun nom de fichier"), std::string::npos)
          << name << "\n"
          << r.err;
    }
    EXPECT_EQ(TestDirectory::readFile(dest + "/kept.txt"), (Bytes{'k', 'e', 'p', 't', '\n'}));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dest), {}), 1) << "only kept.txt";
  }
  const CliResult tested = runCli("test " + set, work.path());
  EXPECT_EQ(tested.status, 1) << tested.err;
  EXPECT_NE(tested.err.find("« . » ne donne aucun nom de fichier"), std::string::npos)
      << tested.err;
}

}  // namespace
}  // namespace pavek::test
