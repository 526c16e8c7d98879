// Erasing 1,000 files three directories deep as the erase command does (the path walked from
// the drive's root with no link followed, the file made writable, then deleted), next to a
// plain unlink of the same files by host path.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drive_table.h"
#include "platform/pinned_entry.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;

// Scratch folder that becomes drive c while the object lives. Each benchmark makes its own, and
// the constructor replaces the current drive table, so two alive at once would both be addressed
// through the later one.
class EraseTree {
 public:
  EraseTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-erase-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    root_ = name;
    fs::create_directories(root_ / "Work" / "Reports" / "Old");
    pavek::DriveTable::setCurrent(pavek::DriveTable({pavek::Drive{'c', root_.string()}}));
  }
  ~EraseTree() { fs::remove_all(root_); }
  // The destructor deletes the folder, so a copy would take it away from the other object.
  EraseTree(const EraseTree&) = delete;
  EraseTree& operator=(const EraseTree&) = delete;

  // Has to run before each pass, since a pass deletes all the files; the directories stay.
  void fill() const {
    for (int f = 0; f < kFiles; ++f) std::ofstream(hostPath(f)) << "x";
  }
  std::string hostPath(int f) const {
    return (root_ / "Work" / "Reports" / "Old" / ("f" + std::to_string(f) + ".txt")).string();
  }
  static std::string dosPath(int f) {
    return "c:\\work\\reports\\old\\f" + std::to_string(f) + ".txt";  // matched ignoring case
  }

 private:
  fs::path root_;
};

void BM_EraseWithoutFollowingLinks(benchmark::State& state) {
  EraseTree tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree.fill();
    state.ResumeTiming();
    for (int f = 0; f < kFiles; ++f) {
      std::optional<pavek::PinnedEntry> entry = pavek::PinnedEntry::open(EraseTree::dosPath(f));
      // The order counts: && stops at the first failure, so nothing is deleted through an entry
      // that did not open or could not be made writable.
      if (!entry || !entry->makeWritable() || !entry->deleteFile()) state.SkipWithError("kept");
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_EraseWithoutFollowingLinks)->Unit(benchmark::kMillisecond);

void BM_PlainUnlink(benchmark::State& state) {
  EraseTree tree;
  for (auto _ : state) {
    state.PauseTiming();
    tree.fill();
    state.ResumeTiming();
    for (int f = 0; f < kFiles; ++f) {
      // The path string is built inside the timed loop, as dosPath is in the benchmark above, so
      // both sides carry that cost.
      if (::unlink(tree.hostPath(f).c_str()) != 0) state.SkipWithError("kept");
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PlainUnlink)->Unit(benchmark::kMillisecond);

}  // namespace
