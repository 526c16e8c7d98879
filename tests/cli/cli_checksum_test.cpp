// Damage to a set written by pavek-cli: a flipped byte or a cut volume is found by `test` and
// by `restore`, and nothing wrong is ever restored as good.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cli_runner.h"
#include "test_directory.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fixed seed gives the same bytes on each run, so a failing position can be reproduced. Bits 23
// to 30 are used because the low bits of such a generator repeat after short cycles.
Bytes noise(std::size_t n, std::uint32_t seed) {
  Bytes bytes(n);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// Five words in random order repeat enough to compress well. Whole words are added until n is
// reached, then the last is cut so the size is exact.
Bytes words(std::size_t n, std::uint32_t seed) {
  static const char* kWords[] = {"disk ", "backup ", "fichier ", "catalogue ", "volume\n"};
  std::string text;
  while (text.size() < n) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 5];
  }
  text.resize(n);
  return Bytes(text.begin(), text.end());
}

// Little-endian, as in the set. Each byte is widened before the shift, since a byte of 0x80 or
// more shifted by 24 would not fit a signed int. The caller must ensure that four bytes exist at
// the offset.
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Replaces the whole file, so a shorter vector really leaves a shorter volume. The assertion
// leaves this function alone; the calling test goes on.
void writeBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// "out/pak.003" for n = 3.
std::string volumeFile(std::size_t n) {
  // The clamp keeps the unsigned subtraction from wrapping: 3 gives 003, 42 gives 042, and 1000
  // gets no padding.
  std::string digits = std::to_string(n);
  return "out/pak." + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
}

// Where a stored form lies: it begins at offset of volume and runs on at offset 2 of the
// following volumes.
struct Form {
  int volume = 1;
  // The first two bytes of a volume are its header, so 2 is the earliest place for data.
  std::uint32_t offset = 2;
  std::uint32_t length = 0;
};

// The source tree: text that compresses and noise that does not, a zero-length file, across
// about four disks of 4096 bytes.
class CliDamage : public ::testing::Test {
 protected:
  // 12400 bytes in six files. Small disks keep each backup quick, which matters because the tests
  // run the program again for each damaged copy.
  void SetUp() override {
    files = {{"tree/a-words.txt", words(3000, 1)},
             {"tree/b-noise.bin", noise(2600, 2)},
             {"tree/sub/c-words.txt", words(1500, 3)},
             {"tree/sub/d-noise.bin", noise(3100, 4)},
             {"tree/e-zero.dat", {}},
             {"tree/f-words.txt", words(2200, 5)}};
    for (const auto& [name, bytes] : files) work.writeFile("src/" + name, bytes);
    work.writeFile("code", "Sésame42\n");
  }

  // Backs up into out/ with the flags, answering the volumes in order.
  std::vector<Bytes> backup(const std::string& flags) {
    // A longer set from an earlier kind would leave higher volumes behind, and the loop below
    // would read them as part of this one.
    TestDirectory::removeTree(work.join("out"));
    work.makeDirectory("out");
    const CliResult r = runCli("backup --tree --recurse --disk-size 4096 " + flags + " --to " +
                                   quoted(work.join("out")) + " tree",
                               work.join("src"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Bytes> volumes;
    // Stops at the first missing number. The copies returned serve later as the originals to put
    // back after each damage.
    for (std::size_t n = 1; fs::exists(work.join(volumeFile(n))); ++n) {
      volumes.push_back(TestDirectory::readFile(work.join(volumeFile(n))));
    }
    return volumes;
  }

  // Every stored form (each entry's and the catalogue's), from `list` and the end record.
  std::vector<Form> forms(const std::string& flags, const std::vector<Bytes>& volumes) {
    std::vector<Form> out;
    const CliResult r = runCli("list" + flags + " " + quoted(lastVolume(volumes)), work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::istringstream cut(line);
      std::string cell;
      while (std::getline(cut, cell, '\t')) cells.push_back(cell);
      EXPECT_GE(cells.size(), 6u) << line;
      // The expectation above only records a short line; skipping it keeps cells[5] from being
      // read past the end.
      if (cells.size() < 6) continue;
      out.push_back({std::stoi(cells[4]), static_cast<std::uint32_t>(std::stoul(cells[5])),
                     static_cast<std::uint32_t>(std::stoul(cells[2]))});
    }
    // The end record: code check and extra string, each with its zero, then the locator.
    const Bytes& last = volumes.back();
    // The record's length stands 10 bytes before the end of the volume. With a length of 53 in a
    // volume of 200 bytes the record starts at 147.
    std::size_t at = last.size() - get16(last, last.size() - 10);
    // Steps past two zero-terminated strings and stops just after the second zero. Two empty
    // strings take two bytes, a code check takes more, so the locator's place cannot be fixed.
    for (int strings = 0; strings < 2; ++at) {
      if (last[at] == 0) ++strings;
    }
    out.push_back({get16(last, at), get32(last, at + 2), get32(last, at + 6)});
    return out;
  }

  // The bytes of each volume that belong to a stored form.
  static std::vector<std::vector<bool>> inForms(const std::vector<Form>& forms,
                                                const std::vector<Bytes>& volumes) {
    std::vector<std::vector<bool>> marks;
    for (const auto& v : volumes) marks.emplace_back(v.size(), false);
    for (const auto& f : forms) {
      std::size_t volume = static_cast<std::size_t>(f.volume) - 1;
      std::size_t at = f.offset;
      for (std::uint32_t left = f.length; left > 0;) {
        // At the end of a volume the form goes on after the next header, and no byte is counted
        // for the move. The forms must belong to these volumes, as the volume index is not
        // checked.
        if (at >= volumes[volume].size()) {
          ++volume;
          at = 2;
          continue;
        }
        marks[volume][at++] = true;
        --left;
      }
    }
    return marks;
  }

  // Block boundaries on volume n (1-based): where each stored form's blocks begin there.
  static std::set<std::size_t> blockBoundaries(const std::vector<Form>& forms,
                                               const std::vector<Bytes>& volumes, int n) {
    std::set<std::size_t> cuts;
    for (const auto& f : forms) {
      int volume = f.volume;
      std::size_t at = f.offset;
      for (std::uint32_t done = 0; done < f.length;) {
        // A form of 2600 bytes at offset 2 has blocks at 2, 1026 and 2050, the last one 552 bytes
        // long.
        const auto block = std::min<std::uint32_t>(1024, f.length - done);
        // A block is not split between volumes: one that does not fit in what is left begins at
        // offset 2 of the next.
        if (at + block > volumes[static_cast<std::size_t>(volume) - 1].size()) {
          ++volume;
          at = 2;
          continue;
        }
        if (volume == n) cuts.insert(at);
        at += block;
        done += block;
      }
    }
    return cuts;
  }

  std::string lastVolume(const std::vector<Bytes>& volumes) const {
    return work.join(volumeFile(volumes.size()));
  }

  // Runs test and restore on out/ as it now stands. Checks that every file restored is the
  // source's, and that a set `test` passes restores whole; answers whether both found damage.
  bool foundByTestAndRestore(const std::string& codeFlag, const std::vector<Bytes>& volumes,
                             const std::string& where) {
    SCOPED_TRACE(where);
    const std::string last = quoted(lastVolume(volumes));
    const CliResult tested = runCli("test" + codeFlag + " " + last, work.path());
    // Files from the previous call would otherwise be counted as restored by this one.
    TestDirectory::removeTree(work.join("rest"));
    const CliResult restored = runCli(
        "restore --tree" + codeFlag + " " + last + " " + quoted(work.join("rest")), work.path());
    std::size_t good = 0;
    for (const auto& [name, bytes] : files) {
      const std::string path = work.join("rest/") + name;
      // A missing file is acceptable after damage; a file with wrong contents is not.
      if (!fs::exists(path)) continue;
      EXPECT_TRUE(TestDirectory::readFile(path) == bytes) << name << " restored wrong";
      ++good;
    }
    if (tested.status == 0) {
      EXPECT_EQ(restored.status, 0) << restored.err;
      EXPECT_EQ(good, files.size());
    }
    if (restored.status == 0) {
      EXPECT_EQ(good, files.size());
    }
    // Both commands must notice. If one alone reports damage the answer is false, the same as for
    // an intact set.
    return tested.status != 0 && restored.status != 0;
  }

  TestDirectory work;
  std::vector<std::pair<std::string, Bytes>> files;
};

struct Kind {
  const char* name;
  std::string flags;
};

std::vector<Kind> kinds(const TestDirectory& work) {
  const std::string code = " --code-file " + quoted(work.join("code"));
  return {{"raw", ""}, {"compressed", " --compress-each"}, {"protected", " --protect" + code}};
}

// The reading commands need the code for a protected set, but not the other backup flags.
std::string codeFlagOf(const Kind& kind, const TestDirectory& work) {
  return kind.flags.find("--protect") != std::string::npos
             ? " --code-file " + quoted(work.join("code"))
             : "";
}

TEST_F(CliDamage, EveryByteFlippedInAStoredFormIsFoundAndNothingWrongIsRestored) {
  for (const Kind& kind : kinds(work)) {
    SCOPED_TRACE(kind.name);
    const std::vector<Bytes> volumes = backup(kind.flags);
    ASSERT_GE(volumes.size(), 3u);
    const std::string codeFlag = codeFlagOf(kind, work);
    const auto marks = inForms(forms(codeFlag, volumes), volumes);
    // The intact set has to pass first, or the flips below would count as found for some other
    // reason. The marks are taken from this undamaged state too.
    ASSERT_TRUE(foundByTestAndRestore(codeFlag, volumes, "intact") == false);
    int flips = 0, inside = 0;
    for (std::size_t v = 0; v < volumes.size(); ++v) {
      // Samples positions instead of trying them all: a 4096-byte volume gives 0, 997, 1994, 2991
      // and 3988. The step shares no factor with the 1024-byte blocks, so it falls at differing
      // places within them.
      for (std::size_t at = 0; at < volumes[v].size(); at += 997) {
        Bytes damaged = volumes[v];
        damaged[at] ^= 0xFF;
        const std::string name = volumeFile(v + 1);
        writeBytes(work.join(name), damaged);
        const std::string where = name + " byte " + std::to_string(at);
        const bool found = foundByTestAndRestore(codeFlag, volumes, where);
        // Bytes outside a stored form, such as a header, need not be noticed, but the helper has
        // still checked that nothing was restored wrong.
        if (marks[v][at]) {
          EXPECT_TRUE(found) << where << " lies in a stored form";
          ++inside;
        }
        writeBytes(work.join(name), volumes[v]);
        ++flips;
      }
    }
    // Guards against a run in which hardly any flip hit stored data and the check above proved
    // little.
    EXPECT_GT(inside, 5) << flips;
  }
}

TEST_F(CliDamage, AMiddleVolumeCutAtEachBlockBoundaryIsFound) {
  for (const Kind& kind : kinds(work)) {
    SCOPED_TRACE(kind.name);
    const std::vector<Bytes> volumes = backup(kind.flags);
    ASSERT_GE(volumes.size(), 3u);
    const std::string codeFlag = codeFlagOf(kind, work);
    const auto all = forms(codeFlag, volumes);
    int cuts = 0;
    for (std::size_t v = 2; v < volumes.size(); ++v) {  // every volume but the first and last
      const std::string name = volumeFile(v);
      for (std::size_t at : blockBoundaries(all, volumes, static_cast<int>(v))) {
        const Bytes& whole = volumes[v - 1];
        if (at >= whole.size()) continue;
        // Keeps the bytes before the boundary. The blocks left are whole and valid in themselves,
        // so the loss has to show from what is missing; a cut at 2 leaves the header alone.
        writeBytes(work.join(name), Bytes(whole.begin(), whole.begin() + static_cast<long>(at)));
        const std::string where = name + " cut at " + std::to_string(at);
        EXPECT_TRUE(foundByTestAndRestore(codeFlag, volumes, where)) << where;
        ++cuts;
      }
      // Put the full volume back before the next one is cut, so that one volume at a time is
      // damaged.
      writeBytes(work.join(name), volumes[v - 1]);
    }
    EXPECT_GE(cuts, 3);
  }
}

}  // namespace
}  // namespace pavek::test
