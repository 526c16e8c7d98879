// Opens a whole backup set of one to four volumes, held in a scratch folder, and restores
// every entry of its catalogue, with or without a code.
//
// Input: a flag byte (bits 0-1: volumes less one; bit 2: a code follows), then when flagged a
// length byte and that many code bytes, then a little-endian u16 length for every volume but
// the last, then the volumes' bytes one after another (the last takes the rest).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/opened_set.h"
#include "platform/drive_table.h"
#include "platform/silent_progress_window.h"
#include "platform/ui_services.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSetDrive = 'a';
constexpr char kOutDrive = 'c';

// Answers every question the way that ends: OK where only OK is offered, Cancel at a request
// that may be cancelled, the input's code at the code prompt, the last volume at the first
// file choice and Cancel afterwards.
class FuzzUi : public pavek::UiServices {
 public:
  FuzzUi(std::string code, std::string lastVolume)
      : code_(std::move(code)), lastVolume_(std::move(lastVolume)) {}

  pavek::Answer messageBox(std::string_view, std::string_view, pavek::Buttons buttons,
                           pavek::Icon) override {
    return buttons == pavek::Buttons::YesNo ? pavek::Answer::No : pavek::Answer::Ok;
  }
  std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view, int,
                                      bool) override {
    return code_;
  }
  std::optional<std::string> openFileDialog(std::string_view) override {
    if (++choices_ > 1) return std::nullopt;
    return lastVolume_;
  }
  std::optional<std::string> saveFileDialog(std::string_view) override { return std::nullopt; }
  pavek::Answer requestDisk(std::string_view, int, char, pavek::Buttons buttons) override {
    // A request the set cannot answer must never keep the reader waiting.
    if (++requests_ > 64) __builtin_trap();
    return buttons == pavek::Buttons::Ok ? pavek::Answer::Ok : pavek::Answer::Cancel;
  }
  void pumpMessages() override {}
  std::unique_ptr<pavek::ProgressWindow> makeProgressWindow(std::uint16_t* abortFlag) override {
    return std::make_unique<pavek::SilentProgressWindow>(abortFlag);
  }
  void setWaitCursor(bool) override {}

 private:
  std::string code_;
  std::string lastVolume_;
  int choices_ = 0;
  int requests_ = 0;
};

struct Scratch {
  fs::path root;
  fs::path set;
  fs::path out;
};

const Scratch& scratch() {
  static const Scratch folders = [] {
    // In the current directory: libFuzzer ends without running exit handlers, and the runner
    // removes the folder it starts the target in.
    std::string pattern = (fs::current_path() / "pavek-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Scratch s{pattern, fs::path(pattern) / "set", fs::path(pattern) / "out"};
    fs::create_directories(s.set);
    fs::create_directories(s.out);
    pavek::DriveTable::setCurrent(pavek::DriveTable(
        {pavek::Drive(kOutDrive, s.out.string()), pavek::Drive(kSetDrive, s.set.string())}));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch().root, ec);
    });
    return s;
  }();
  return folders;
}

void empty(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // Never through a link the restore made: its target may lie anywhere.
    fs::permissions(entry.path(), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow, ec);
    fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& s = scratch();
  if (size < 1) return 0;
  std::size_t at = 0;
  const std::uint8_t flags = data[at++];
  const std::size_t volumes = (flags & 3u) + 1;
  std::string code;
  if ((flags & 4u) != 0) {
    if (at >= size) return 0;
    const std::size_t length = data[at++];
    if (size - at < length) return 0;
    code.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  std::vector<std::size_t> lengths;
  for (std::size_t v = 0; v + 1 < volumes; ++v) {
    if (size - at < 2) return 0;
    lengths.push_back(data[at] | static_cast<std::size_t>(data[at + 1]) << 8);
    at += 2;
  }
  empty(s.set);
  empty(s.out);
  for (std::size_t v = 0; v < volumes; ++v) {
    const std::size_t length = v + 1 < volumes ? std::min(lengths[v], size - at) : size - at;
    char name[16];
    std::snprintf(name, sizeof name, "pak.%03zu", v + 1);
    if (std::FILE* f = std::fopen((s.set / name).c_str(), "wb")) {
      if (length > 0) std::fwrite(data + at, 1, length, f);
      std::fclose(f);
    }
    at += length;
  }

  char last[32];
  std::snprintf(last, sizeof last, "%c:\\pak.%03zu", kSetDrive, volumes);
  FuzzUi ui(code, last);
  pavek::OpenedSet set(ui, kSetDrive);
  if (set.isOpen()) {
    // Entries with data come from the catalogue; those of the attribute record add none.
    std::size_t withData = 0;
    for (const auto& entry : set.entries()) withData += set.hasData(entry) ? 1 : 0;
    if (withData > set.countedEntries()) __builtin_trap();
    set.showProgress();
    // Half the inputs restore with the tree, half without; an attribute record makes its
    // directories, links and the rest at the end.
    const bool tree = (size & 1u) != 0;
    for (const auto& entry : set.entries()) {
      const auto result = set.extract(entry, "c:\\", tree);
      if (result == pavek::ExtractResult::Stopped) break;
    }
    set.finishRestore(true);
    set.hideProgress();
    // Nothing was written outside the destination.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(s.root, ec)) {
      if (entry.path() != s.set && entry.path() != s.out) __builtin_trap();
    }
  }
  return 0;
}
