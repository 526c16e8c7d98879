// ExpandAll over a tree of 100,000 files in 10,000 directories, next to `find` walking the same
// tree in the same run. PAVEK_EXPAND_TREE names a folder to keep the tree in between runs (made
// when missing); without it the tree is made in $TMPDIR and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drive_table.h"
#include "selection/selection_list.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTopDirectories = 100;
constexpr int kSubdirectories = 99;  // per top directory: 100 + 100 * 99 = 10,000 directories
constexpr int kFilesPerDirectory = 10;
constexpr int kFiles = (kTopDirectories + kTopDirectories * kSubdirectories) * kFilesPerDirectory;

void fillDirectory(const fs::path& dir, int seed) {
  fs::create_directories(dir);
  for (int f = 0; f < kFilesPerDirectory; ++f) {
    std::ofstream(dir / ("File" + std::to_string(f) + ".Dat"), std::ios::binary)
        << std::string(static_cast<std::size_t>((seed * 7 + f * 13) % 200), 'x');
  }
}

class BenchTree {
 public:
  BenchTree() {
    const char* keep = std::getenv("PAVEK_EXPAND_TREE");
    if (keep != nullptr && *keep != '\0') {
      root_ = keep;
    } else {
      const char* tmp = std::getenv("TMPDIR");
      std::string name =
          std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-expand-XXXXXX";
      if (::mkdtemp(name.data()) == nullptr) std::abort();
      root_ = name;
      owned_ = true;
    }
    const fs::path tree = root_ / "Tree";
    if (!fs::exists(tree / "done")) {
      for (int t = 0; t < kTopDirectories; ++t) {
        const fs::path top = tree / ("Top" + std::to_string(t));
        fillDirectory(top, t);
        for (int s = 0; s < kSubdirectories; ++s) {
          fillDirectory(top / ("Sub" + std::to_string(s)), t * 100 + s);
        }
      }
      std::ofstream(tree / "done");  // one more file: counted below
    }
    pavek::DriveTable::setCurrent(pavek::DriveTable({pavek::Drive{'c', root_.string()}}));
  }
  ~BenchTree() {
    if (owned_) fs::remove_all(root_);
  }
  fs::path tree() const { return root_ / "Tree"; }

 private:
  fs::path root_;
  bool owned_ = false;
};

BenchTree& benchTree() {
  static BenchTree tree;
  return tree;
}

void BM_ExpandAll(benchmark::State& state) {
  benchTree();
  for (auto _ : state) {
    pavek::SelectionList list;
    list.AddEntry("c:\\", "[Tree]");
    list.ExpandAll();
    if (list.size() != kFiles + 1) state.SkipWithError("wrong number of items");
    benchmark::DoNotOptimize(list.SelectionTotal());
  }
  state.counters["items"] = kFiles + 1;
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindSameTree(benchmark::State& state) {
  const std::string command = "find '" + benchTree().tree().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_FindSameTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
