#include <string>
#include <vector>

#include "archive_fixture.h"
#include "engine/backup_run.h"

namespace pavek::test {
namespace {

// Lines of words from a small vocabulary: text that compresses, different for each seed.
Bytes words(std::size_t n, unsigned seed) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ",
                                       "zeta ",  "eta ",  "theta ", "iota ",   "kappa\n"};
  Bytes out;
  std::uint32_t x = seed * 2654435761u + 7;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = kWords[(x >> 16) % 10];
    while (*w != 0 && out.size() < n) out.push_back(static_cast<std::uint8_t>(*w++));
  }
  return out;
}

class CompressionAheadTest : public ArchiveFixture {
 protected:
  // The volumes of a backup of items with the given options, the set identifier and the
  // status the end record gives of the catalogue's work file (its times) blanked.
  std::vector<Bytes> backUp(ArchiveOptions options, const std::vector<std::string>& items) {
    useDisks(1457664);
    ui = ScriptedUi();
    shelf->attach(ui);
    options.basePath = "a:\\pak.";
    options.driveLetter = 'a';
    BackupRun run(ui, options);
    const BackupOutcome outcome = run.run(items);
    EXPECT_EQ(outcome.end, BackupEnd::Completed);
    EXPECT_TRUE(outcome.finished);
    std::vector<Bytes> out = volumes();
    for (auto& v : out) {
      if (v.size() >= 2) v[0] = v[1] = 0;
    }
    // The end record closes with that status (30 bytes), its length, the count and "PEnd".
    if (!out.empty() && out.back().size() >= 40) {
      std::fill(out.back().end() - 40, out.back().end() - 10, 0);
    }
    return out;
  }
};

// Worker threads change nothing in the set: with --compress (which stops at the first file
// that does not shrink) and with --compress-each, small files, files too large to be
// compressed ahead, a file that does not shrink, and across several disks.
TEST_F(CompressionAheadTest, TheSetIsTheSameWithOneThreadOrMany) {
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back(file("t/small-" + std::to_string(i) + ".txt", words(100 + 997 * i, i)));
  }
  items.push_back(file("t/large.txt", words(5 << 20, 99)));
  items.push_back(file("t/noise.bin", pattern(20000, 3)));
  for (int i = 0; i < 20; ++i) {
    items.push_back(file("t/after-" + std::to_string(i) + ".txt", words(3000 + 50 * i, 50 + i)));
  }
  for (const bool each : {false, true}) {
    SCOPED_TRACE(each ? "--compress-each" : "--compress");
    ArchiveOptions options;
    options.tree = true;
    options.compress = true;
    options.compressEach = each;
    ArchiveOptions one = options;
    one.threads = 1;
    const std::vector<Bytes> single = backUp(one, items);
    ASSERT_GT(single.size(), 1u);
    for (const unsigned threads : {2u, 4u, 8u}) {
      SCOPED_TRACE(threads);
      ArchiveOptions many = options;
      many.threads = threads;
      expectVolumes(backUp(many, items), single);
    }
  }
}

}  // namespace
}  // namespace pavek::test
