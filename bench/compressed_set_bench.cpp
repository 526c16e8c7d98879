// A compressed backup of a 256 MiB tree of text files and its restore, each beside the codec
// alone over the same files (CompressFile of every file, ExpandFile of every stream), in the
// same run: bench/compressed-set-vs-codec.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/huffman_codec.h"
#include "engine/archive.h"
#include "engine/desarchive.h"
#include "platform/drive_table.h"
#include "silent_ui.h"

namespace {

namespace fs = std::filesystem;

// Words of a Zipf-like vocabulary with spaces and line breaks: text that compresses to about
// 60 % with an order-0 code.
std::string TextLike(std::size_t size) {
  // Fixed seed: the benchmarks of one run share this text, and the next run gets the same one.
  std::mt19937 rng(7);
  std::vector<std::string> words;
  std::geometric_distribution<int> letter(0.18);
  const std::string letters = "etaoinshrdlcumwfgypbvkjxqz";
  for (int i = 0; i < 4000; ++i) {
    std::string w;
    for (int j = 0, n = 1 + static_cast<int>(rng() % 9); j < n; ++j) {
      // The geometric draw is unbounded, so it is capped at 25, the index of the last letter.
      w += letters[static_cast<std::size_t>(std::min(letter(rng), 25))];
    }
    words.push_back(w);
  }
  std::vector<double> weights(words.size());
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 1.0 / double(i + 1);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::string out;
  // A pass adds at most 9 letters and one separator, so the text never outgrows the reserve.
  out.reserve(size + 16);
  int column = 0;
  while (out.size() < size) {
    const std::string& w = words[pick(rng)];
    out += w;
    column += static_cast<int>(w.size()) + 1;
    if (column > 72) {
      out += '\n';
      column = 0;
    } else {
      out += ' ';
    }
  }
  out.resize(size);
  return out;
}

// The tree: 2 x 48 MiB, 96 x 1 MiB, 768 x 64 KiB and 4096 x 4 KiB of text, 256 MiB in all,
// each file a different stretch of one text; the streams of CompressFile beside it, and the
// compressed set on drive a. Removed at exit.
struct Tree {
  std::string base;
  std::vector<std::string> items;  // DOS paths on drive c
  // Relative to base/src: the same string finds the source there, the stream under base/streams
  // with ".z" added, and the expanded file under base/out.
  std::vector<std::string> files;  // host paths
  std::uint64_t bytes = 0;

  Tree() {
    const char* tmp = std::getenv("TMPDIR");
    base = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-bench-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    for (const char* d : {"src", "drive", "streams", "out"}) fs::create_directories(base + "/" + d);
    const std::string text = TextLike(8 << 20);
    // Carried on from file to file rather than reset, so that neighbouring files start at
    // different places in the text.
    std::size_t offset = 0;
    auto make = [&](int count, std::size_t size, const std::string& dir) {
      fs::create_directories(base + "/src/" + dir);
      fs::create_directories(base + "/streams/" + dir);
      for (int i = 0; i < count; ++i) {
        const std::string name = dir + "/f" + std::to_string(i) + ".txt";
        std::ofstream out(base + "/src/" + name, std::ios::binary);
        for (std::size_t done = 0; done < size;) {
          // Keeps the start in the first half of the 8 MiB text, so more than 4 MiB follow it and
          // a file of 1 MiB or less takes a single write. A 48 MiB file takes seven: the first
          // starts at 4099 and gives 8,384,509 bytes, the sixth starts further on, and the seventh
          // supplies the last 86,079.
          offset = (offset + 4099) % (text.size() / 2);
          const std::size_t n = std::min(text.size() - offset, size - done);
          out.write(text.data() + offset, static_cast<std::streamsize>(n));
          done += n;
        }
        // Drive c is base/src, so small/a/f0.txt becomes c:\small\a\f0.txt.
        std::string dos = "c:\\" + name;
        for (auto& c : dos) {
          if (c == '/') c = '\\';
        }
        items.push_back(dos);
        files.push_back(name);
        bytes += size;
      }
    };
    make(2, 48u << 20, "large");
    make(96, 1u << 20, "medium");
    make(768, 64u << 10, "small/a");
    make(4096, 4u << 10, "small/b");
    // Drive d is the scratch folder itself, which makes "d:\out\" in BM_CompressedRestore the same
    // folder as base/out in BM_ExpandFilesAlone.
    pavek::DriveTable::setCurrent(
        pavek::DriveTable({pavek::Drive{'c', base + "/src"}, pavek::Drive{'a', base + "/drive"},
                           pavek::Drive{'d', base}}));
  }
  ~Tree() {
    // The error_code form reports a failed removal instead of throwing, and an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // Writes the whole tree as one compressed set. The file count is 2 + 96 + 768 + 4096 = 4962,
  // which fits the 16-bit field; a tree of more than 65,535 files would not. The Archive is
  // destroyed before the method returns, so its whole lifetime falls inside the time
  // BM_CompressedBackup measures.
  void backup() const {
    SilentUi ui;
    pavek::Archive archive(ui, {.basePath = "a:\\pak.",
                                .driveLetter = 'a',
                                .fileCount = static_cast<std::uint16_t>(items.size()),
                                .compress = true,
                                .tree = true});
    for (const auto& item : items) {
      // A set with a file missing would make the timings meaningless, so the run ends here.
      if (archive.AddFile(item) != pavek::AddFileResult::Done) std::abort();
    }
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

// Leaves its streams in place, where BM_ExpandFilesAlone picks them up.
void BM_CompressFilesAlone(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    for (const auto& f : t.files) {
      pavek::CompressFile(t.base + "/src/" + f, t.base + "/streams/" + f + ".z");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_CompressFilesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CompressedBackup(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    t.backup();
    // Deleting the set is not part of a backup, so the clock stands still for it; each pass then
    // writes to an empty drive.
    state.PauseTiming();
    fs::remove(t.base + "/drive/pak.001");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_CompressedBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExpandFilesAlone(benchmark::State& state) {
  Tree& t = tree();
  for (const auto& f : t.files) {
    // Streams are made here only if BM_CompressFilesAlone was filtered out, and before the loop,
    // so outside the timing.
    if (!fs::exists(t.base + "/streams/" + f + ".z")) {
      pavek::CompressFile(t.base + "/src/" + f, t.base + "/streams/" + f + ".z");
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.base + "/out");
    // ExpandFile gets its folders ready made, off the clock. The restore below starts from a bare
    // out folder, so any folder it needs is made on its own time.
    for (const char* d : {"large", "medium", "small/a", "small/b"}) {
      fs::create_directories(t.base + "/out/" + d);
    }
    state.ResumeTiming();
    for (const auto& f : t.files) {
      pavek::ExpandFile(t.base + "/streams/" + f + ".z", t.base + "/out/" + f);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_ExpandFilesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CompressedRestore(benchmark::State& state) {
  Tree& t = tree();
  // BM_CompressedBackup deletes its set after each pass, so one is normally written here, before
  // the timed loop.
  if (!fs::exists(t.base + "/drive/pak.001")) t.backup();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.base + "/out");
    fs::create_directories(t.base + "/out");
    state.ResumeTiming();
    SilentUi ui;
    // A new reader for each pass, so opening the set and reading its catalogue count towards the
    // restore.
    pavek::Desarchive reader(ui, 'a');
    reader.ShowProgress();
    pavek::CatalogueEntry e;
    while (reader.ReadNextEntry(e)) {
      if (reader.ExtractEntry(e.locator, e.name, "d:\\out\\", 1, &e.status) !=
          pavek::ExtractResult::Done) {
        // SkipWithError only marks the run as failed; the loop goes on to the next entry.
        state.SkipWithError("an entry was not restored");
      }
    }
    // A set that cannot be opened may yield no entries at all, and the loop above would then
    // finish at once and look very fast; this check turns that into an error.
    if (ui.messages != 0 || reader.refused != 0) state.SkipWithError("the set did not open");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_CompressedRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
