// Restoring whole sets with Desarchive against `cp -r` of the same files, in the same run, and a
// compressed restore against ExpandFile of the same stream. The data is made once in a scratch
// folder under $TMPDIR (about 1.2 GiB at the peak) and removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codec/huffman_codec.h"
#include "engine/desarchive.h"
#include "engine/set_format.h"
#include "platform/drive_table.h"
#include "platform/file_status.h"
#include "platform/silent_progress_window.h"
#include "platform/ui_services.h"

namespace {

namespace fs = std::filesystem;
using pavek::Answer;
using pavek::Buttons;
using pavek::Icon;

constexpr std::size_t kRawFiles = 64;
constexpr std::size_t kRawFileSize = 4 << 20;  // 64 x 4 MiB = 256 MiB
constexpr std::size_t kTextSize = 32 << 20;

// Answers every request at once; any message means the restore went wrong.
class QuietUi : public pavek::UiServices {
 public:
  // Checked after each restore; anything but 0 fails the benchmark.
  int messages = 0;
  Answer messageBox(std::string_view, std::string_view, Buttons, Icon) override {
    ++messages;
    return Answer::Ok;
  }
  std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view, int,
                                      bool) override {
    return std::string();
  }
  std::optional<std::string> openFileDialog(std::string_view) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(std::string_view) override { return std::nullopt; }
  Answer requestDisk(std::string_view, int, char, Buttons) override { return Answer::Ok; }
  void pumpMessages() override {}
  std::unique_ptr<pavek::ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) override {
    return std::make_unique<pavek::SilentProgressWindow>(abortFlag);
  }
  void setWaitCursor(bool) override {}
};

// Incompressible bytes from a xorshift generator, the same for the same seed. Its state must not
// be 0, because shifts and xors would keep it there; the + 1 sees to that for seed 0.
std::vector<std::uint8_t> noise(std::size_t n, std::uint64_t seed) {
  std::vector<std::uint8_t> out(n);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  // Works in whole groups of 8 bytes, so a length that is no multiple of 8 would end in up to 7
  // zeros; 4 MiB leaves no remainder.
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    for (int k = 0; k < 8; ++k) out[i + k] = static_cast<std::uint8_t>(x >> (8 * k));
  }
  return out;
}

// French-looking filler from a 12-word list, cut to exactly n bytes.
std::vector<std::uint8_t> text(std::size_t n) {
  static const char* words[] = {"disque ", "fichier ", "sauvegarde ",   "le ",
                                "la ",     "de ",      "restauration ", "et ",
                                "un ",     "PAVEK ",   "volume ",       ".\n"};
  std::vector<std::uint8_t> out;
  out.reserve(n + 16);
  std::uint32_t x = 7;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    // Takes the upper bits, as the low bits of such a generator repeat after a short period. From
    // x = 7 the first step gives 3429651764, shifted 52332, and 52332 % 12 = 0 picks "disque ".
    // The 12 must match the number of words.
    const char* w = words[(x >> 16) % 12];
    while (*w != 0) out.push_back(static_cast<std::uint8_t>(*w++));
  }
  out.resize(n);
  return out;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// One-volume set files: identifier, the stored forms, the catalogue, the end record.
class SetWriter {
 public:
  explicit SetWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
    // Goes through put, so length_ is 2 afterwards and the first form is recorded at offset 2.
    put({0x34, 0x92});
  }
  // sourceLength is the length of the file the form was made from, which a restore checks.
  void add(const std::string& name, const std::vector<std::uint8_t>& form, std::uint8_t method,
           std::size_t sourceLength) {
    // Taken before the form is written, while length_ is still the offset where it will start: the
    // first 4 MiB file gets offset 2, the second 4,194,306. Offsets are cut to 32 bits, which the
    // 256 MiB set stays well within.
    const pavek::Locator at{1, static_cast<std::uint32_t>(length_),
                            static_cast<std::uint32_t>(form.size()), method};
    put(form);
    pavek::FileStatus status;
    // A regular file its owner may read and write, in the usual st_mode bits.
    status.st_mode = 0x8000 | 0x0100 | 0x0080;
    status.st_size = static_cast<std::int32_t>(sourceLength);
    // Entries pile up in memory because the catalogue comes after the last form.
    append(catalogue_, pavek::packEntry(name, at, status));
    ++count_;
  }
  // Call once, after the last add; the class has no destructor of its own that would do it. The
  // end record carries the position of the catalogue and the number of entries, so both must be
  // final by now.
  void finish() {
    const pavek::Locator at{1, static_cast<std::uint32_t>(length_),
                            static_cast<std::uint32_t>(catalogue_.size()), 0};
    put(catalogue_);
    put(pavek::packEndRecord({}, at, pavek::FileStatus{}, count_));
  }

 private:
  void put(const std::vector<std::uint8_t>& bytes) {
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Must advance with each write: the locators are computed from it, not from the stream.
    length_ += bytes.size();
  }
  std::ofstream out_;
  std::uint64_t length_ = 0;
  std::vector<std::uint8_t> catalogue_;
  std::uint32_t count_ = 0;
};

// Standard output to /dev/null while it lives: the codec's progress dots and ratio report.
class QuietStdout {
 public:
  QuietStdout() {
    // Text already buffered belongs to the real output and has to leave before the switch.
    std::fflush(stdout);
    saved_ = ::dup(1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  }
  ~QuietStdout() {
    // The other way round: what was printed meanwhile must go to /dev/null before descriptor 1
    // points to the real output again.
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

// Builds both sets, the plain files for cp, and the text with its stream. Each set is written by a
// local SetWriter, whose file is closed when the constructor ends, before a benchmark can open it.
struct Scratch {
  std::string root;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-restore-bench-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    root = base;
    // Drive a holds the raw set, b the compressed one; c is the scratch folder itself.
    for (const char* d : {"raw", "packed", "src", "out"}) fs::create_directories(root + "/" + d);
    pavek::DriveTable::setCurrent(
        pavek::DriveTable({pavek::Drive{'a', root + "/raw"}, pavek::Drive{'b', root + "/packed"},
                           pavek::Drive{'c', root}}));
    SetWriter raw(root + "/raw/pak.001");
    for (std::size_t i = 0; i < kRawFiles; ++i) {
      // The set stores backslash names, the host copy uses slashes: file 5 is dir1\file5 in the
      // one and src/dir1/file5 in the other.
      const std::string name = "dir" + std::to_string(i % 4) + "\\file" + std::to_string(i);
      const auto bytes = noise(kRawFileSize, i + 1);
      // The same bytes that go into the set, so cp and the raw restore move the same data.
      writeBytes(root + "/src/dir" + std::to_string(i % 4) + "/file" + std::to_string(i), bytes);
      raw.add(name, bytes, 0, bytes.size());
    }
    raw.finish();

    writeBytes(root + "/text.txt", text(kTextSize));
    {
      QuietStdout quiet;
      pavek::CompressFile(root + "/text.txt", root + "/text.huf");
    }
    std::ifstream in(root + "/text.huf", std::ios::binary);
    std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
    SetWriter packed(root + "/packed/pak.001");
    // The length given is that of the text, not of the stream, since a restore checks the expanded
    // file.
    packed.add("text.txt", stream, 1, kTextSize);
    packed.finish();
  }
  ~Scratch() { fs::remove_all(root); }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void freshOutput() {
  fs::remove_all(scratch().root + "/out");
  fs::create_directories(scratch().root + "/out");
}

void restoreAll(benchmark::State& state, char drive, std::size_t bytes) {
  // Makes the data and sets the drives before the loop; a reader needs the drive table in place.
  scratch();
  // Lives until the function returns, so the result lines of the benchmark library, printed later,
  // still reach the terminal.
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    freshOutput();
    state.ResumeTiming();
    QuietUi ui;
    pavek::Desarchive reader(ui, drive);
    reader.ShowProgress();
    pavek::CatalogueEntry e;
    while (reader.ReadNextEntry(e)) {
      if (reader.ExtractEntry(e.locator, e.name, "c:\\out\\", 1, &e.status, &e.extra) !=
          pavek::ExtractResult::Done) {
        state.SkipWithError("an entry was not restored");
      }
    }
    // Catches a set that did not open and so left the loop above with nothing to restore.
    if (ui.messages != 0 || reader.refused != 0) state.SkipWithError("the set did not open");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_RestoreRawSet(benchmark::State& state) {
  restoreAll(state, 'a', kRawFiles * kRawFileSize);
}
BENCHMARK(BM_RestoreRawSet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CpRecursiveSameFiles(benchmark::State& state) {
  const std::string command = "cp -r '" + scratch().root + "/src' '" + scratch().root + "/out/src'";
  for (auto _ : state) {
    state.PauseTiming();
    // Needed for more than a fair start: with out/src left over from the last pass, cp -r would
    // copy into it, as out/src/src.
    freshOutput();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRawFiles * kRawFileSize));
}
BENCHMARK(BM_CpRecursiveSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_RestoreCompressedSet(benchmark::State& state) {
  // Counted in bytes of restored text, as in BM_ExpandSameStream, so the two rates compare
  // directly.
  restoreAll(state, 'b', kTextSize);
}
BENCHMARK(BM_RestoreCompressedSet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ExpandSameStream(benchmark::State& state) {
  // text.huf holds the very stream packed into the set on drive b, so the difference between the
  // two benchmarks is the cost of the restore around the codec.
  const std::string from = scratch().root + "/text.huf", to = scratch().root + "/out/text.txt";
  QuietStdout quiet;
  for (auto _ : state) pavek::ExpandFile(from, to);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}
BENCHMARK(BM_ExpandSameStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
