#pragma once

// Sets built byte by byte from the format's tables, a shelf of disks in drive a, a destination
// on drive c and a scripted user, for the restore reader's tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_expectations.h"
#include "disk_shelf.h"
#include "engine/desarchive.h"
#include "platform/drive_table.h"
#include "platform/file_status.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

inline Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The codec's stream of "abc".
inline const Bytes kAbcCompressed{0x61, 0x63, 0x01, 0x01, 0x01, 0x00, 0x1B};

// A stored form of the given method long enough for a stop to land inside its extraction.
inline Bytes longStoredForm(std::uint8_t method) {
  Bytes big = pattern(20000, 8);
  if (method == 1) big.insert(big.begin(), kAbcCompressed.begin(), kAbcCompressed.end());
  return big;
}

// The user asks to stop at the fifth pump of the event loop, in the midst of the work.
inline void stopAtFifthPump(ScriptedUi& ui) {
  auto pumps = std::make_shared<int>(0);
  ui.onPump([&ui, pumps] {
    if (++*pumps == 5) ui.requestStop();
  });
}

// Each byte of the code tripled: the code scrambled with itself.
inline Bytes codeCheckOf(const std::string& code) {
  Bytes out;
  for (char c : code) out.push_back(static_cast<std::uint8_t>(3 * static_cast<std::uint8_t>(c)));
  return out;
}

inline FileStatus fileMode(std::uint16_t mode, std::int32_t size = 0) {
  FileStatus s;
  s.st_mode = mode;
  s.st_size = size;
  return s;
}
inline const FileStatus kWritableFile = fileMode(0x8000 | 0x0100 | 0x0080);
// A writable file of n bytes, as an entry's status gives it.
inline FileStatus sized(std::int32_t n) {
  return fileMode(0x8000 | 0x0100 | 0x0080, n);
}
inline const FileStatus kReadOnlyFile = fileMode(0x8000 | 0x0100);

// A set laid out by hand: stored forms are placed on chosen volumes, then the catalogue and
// the end record go onto the last volume.
class HandSet {
 public:
  explicit HandSet(std::uint16_t identifier = 0x8123, int volumeCount = 1)
      : identifier_(identifier) {
    while (static_cast<int>(volumes.size()) < volumeCount) addVolume();
  }

  void addVolume() {
    Bytes v;
    put16(v, identifier_);
    volumes.push_back(v);
  }
  Bytes& volume(int n) {
    while (static_cast<int>(volumes.size()) < n) addVolume();
    return volumes[static_cast<std::size_t>(n - 1)];
  }

  // The whole form on volume n.
  Where place(int n, const Bytes& form, std::uint8_t method = 0) {
    Bytes& v = volume(n);
    Where w{static_cast<std::uint16_t>(n), static_cast<std::uint32_t>(v.size()),
            static_cast<std::uint32_t>(form.size()), method};
    v.insert(v.end(), form.begin(), form.end());
    return w;
  }
  // The first `first` bytes at the end of volume n, the rest at offset 2 of volume n + 1.
  Where split(int n, const Bytes& form, std::size_t first, std::uint8_t method = 0) {
    Where w = place(n, Bytes(form.begin(), form.begin() + static_cast<long>(first)), method);
    Bytes& next = volume(n + 1);
    next.insert(next.end(), form.begin() + static_cast<long>(first), form.end());
    w.length = static_cast<std::uint32_t>(form.size());
    return w;
  }

  // A raw entry's status carries its length, as the writer puts it, unless one is given.
  void entry(const std::string& name, const Where& w, FileStatus s = kWritableFile,
             const std::string& extra = {}) {
    if (s.st_size == 0 && w.method == 0) s.st_size = static_cast<std::int32_t>(w.length);
    const Bytes e = entryBytes(name, w, s, extra);
    catalogue.insert(catalogue.end(), e.begin(), e.end());
    ++count;
  }
  // An entry of origin 'A': a 16-byte status part.
  void entryA(const std::string& name, const Where& w) {
    catalogue.insert(catalogue.end(), name.begin(), name.end());
    catalogue.push_back(0);
    catalogue.push_back(0);
    const Bytes l = locatorBytes(w);
    catalogue.insert(catalogue.end(), l.begin(), l.end());
    catalogue.insert(catalogue.end(), 16, 0xA5);
    ++count;
  }

  // Places the (scrambled) catalogue on volume n, then the end record on the last volume.
  void finish(int n, const std::string& code = {}, const char* marker = "PEnd",
              std::optional<std::uint32_t> claimedCount = std::nullopt) {
    const Where w = place(n, scrambled(catalogue, code));
    endRecord(w, code, marker, claimedCount.value_or(count));
  }
  void endRecord(const Where& catalogueAt, const std::string& code, const char* marker,
                 std::uint32_t entryCount) {
    Bytes r = codeCheckOf(code);
    r.push_back(0);
    r.insert(r.end(), endExtra.begin(), endExtra.end());
    r.push_back(0);
    const Bytes l = locatorBytes(catalogueAt);
    r.insert(r.end(), l.begin(), l.end());
    r.insert(r.end(), 30, 0);
    put16(r, static_cast<std::uint16_t>(code.size() + endExtra.size() + 53));
    put32(r, entryCount);
    r.insert(r.end(), marker, marker + 4);
    volumes.back().insert(volumes.back().end(), r.begin(), r.end());
  }

  std::vector<Bytes> volumes;
  Bytes catalogue;
  std::uint32_t count = 0;
  // The text of the end record's extra string.
  std::string endExtra;

 private:
  std::uint16_t identifier_;
};

class DesarchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shelf = std::make_unique<DiskShelf>('a', 1u << 20);
    DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
    shelf->attach(ui);
    std::filesystem::create_directories(place.join("dest"));
    std::filesystem::create_directories(place.join("tmp"));
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    ::setenv("TMPDIR", place.join("tmp").c_str(), 1);
  }
  void TearDown() override {
    // Every temporary file (compressed copies, the catalogue) is gone once the reader is.
    shelf.reset();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(place.join("tmp"))) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << left.size() << " temporary file(s) left, e.g. " << left.front();
    if (oldTmp_) {
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Puts volume n of the set as pak.00n on disk n of the shelf.
  void install(const HandSet& set, const std::string& name = "pak") {
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "%s.%03zu", name.c_str(), i + 1);
      shelf->writeFile(static_cast<int>(i + 1), file, set.volumes[i]);
    }
  }

  // A disk request answered by putting disk n into the drive.
  void expectSwap(const std::string& text, int disk, Answer answer = Answer::Ok) {
    ui.expectDisk(text, answer, [this, disk] { shelf->insert(disk); });
  }

  std::vector<CatalogueEntry> readAll(Desarchive& reader) {
    std::vector<CatalogueEntry> out;
    const std::uint32_t n = reader.EntryCount();
    for (std::uint32_t i = 0; i < n; ++i) {
      CatalogueEntry e;
      EXPECT_TRUE(reader.ReadNextEntry(e)) << "entry " << i;
      out.push_back(e);
    }
    return out;
  }

  ExtractResult extract(Desarchive& reader, const CatalogueEntry& e, int tree = 1,
                        const std::string& destination = "c:\\dest\\") {
    return reader.ExtractEntry(e.locator, e.name, destination, tree, &e.status);
  }

  std::string destPath(const std::string& relative) const { return place.join("dest/" + relative); }
  Bytes restored(const std::string& relative) const {
    return TestDirectory::readFile(destPath(relative));
  }
  bool present(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(destPath(relative)));
  }
  std::vector<std::string> texts(Prompt::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& p : ui.prompts()) {
      if (p.kind == kind) out.push_back(p.text);
    }
    return out;
  }

  TestDirectory place;  // drive c: the destination and the temporary directory
  std::unique_ptr<DiskShelf> shelf;
  ScriptedUi ui;

 private:
  std::optional<std::string> oldTmp_;
};

inline const std::string kLastDiskRequest = "Veuillez insérer le dernier disk du backup.";
inline std::string diskText(int n) {
  return "Veuillez insérer le disk " + std::to_string(n) + ".";
}

}  // namespace pavek::test
