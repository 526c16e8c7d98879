// A raw backup of a 256 MiB tree of mixed files into a drive without a capacity limit, and
// `cp -r` of the same tree in the same run (bench/backup-vs-cp.sh prints the ratio).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "platform/drive_table.h"
#include "silent_ui.h"

namespace {

namespace fs = std::filesystem;

// The tree: 2 x 48 MiB, 96 x 1 MiB, 768 x 64 KiB and 4096 x 4 KiB, 256 MiB in all, in
// subdirectories of a scratch folder; removed at exit.
struct Tree {
  std::string base;
  std::string source;
  std::string target;
  std::vector<std::string> items;  // DOS paths on drive c
  std::uint64_t bytes = 0;

  Tree() {
    const char* tmp = std::getenv("TMPDIR");
    base = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-bench-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    source = base + "/src";
    target = base + "/drive";
    fs::create_directories(target);
    std::vector<char> block(1 << 20);
    std::uint32_t x = 12345;
    for (auto& c : block) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
    auto make = [&](int count, std::size_t size, const std::string& dir) {
      fs::create_directories(source + "/" + dir);
      for (int i = 0; i < count; ++i) {
        const std::string name = dir + "/f" + std::to_string(i) + ".bin";
        std::ofstream out(source + "/" + name, std::ios::binary);
        for (std::size_t done = 0; done < size; done += block.size()) {
          const std::size_t n = std::min(block.size(), size - done);
          block[i % block.size()] ^= 1;  // no two files alike
          out.write(block.data(), static_cast<std::streamsize>(n));
        }
        std::string dos = "c:\\" + name;
        for (auto& c : dos) {
          if (c == '/') c = '\\';
        }
        items.push_back(dos);
        bytes += size;
      }
    };
    make(2, 48u << 20, "large");
    make(96, 1u << 20, "medium");
    make(768, 64u << 10, "small/a");
    make(4096, 4u << 10, "small/b");
    pavek::DriveTable::setCurrent(
        pavek::DriveTable({pavek::Drive{'c', source}, pavek::Drive{'a', target}}));
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

// checksums: the CRC-32 of every file and of the catalogue, as the program writes by default.
void rawBackup(benchmark::State& state, bool checksums) {
  Tree& t = tree();
  SilentUi ui;
  for (auto _ : state) {
    {
      pavek::Archive archive(ui, {.basePath = "a:\\pak.",
                                  .driveLetter = 'a',
                                  .fileCount = static_cast<std::uint16_t>(t.items.size()),
                                  .tree = true,
                                  .checksums = checksums});
      for (const auto& item : t.items) {
        if (archive.AddFile(item) != pavek::AddFileResult::Done)
          state.SkipWithError("AddFile failed");
      }
    }
    state.PauseTiming();
    fs::remove(t.target + "/pak.001");
    state.ResumeTiming();
  }
  if (ui.diskRequests != 0) state.SkipWithError("asked for another disk");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

void BM_RawBackup256MiB(benchmark::State& state) {
  rawBackup(state, true);
}
BENCHMARK(BM_RawBackup256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The plain form (--no-checksums): bench/checksum-cost.sh compares the two.
void BM_RawBackup256MiBNoChecksums(benchmark::State& state) {
  rawBackup(state, false);
}
BENCHMARK(BM_RawBackup256MiBNoChecksums)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CopyTreeWithCp(benchmark::State& state) {
  Tree& t = tree();
  const std::string copy = t.base + "/copy";
  const std::string command = "cp -r '" + t.source + "' '" + copy + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_CopyTreeWithCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
