// Loads arbitrary bytes as a selection file into a selection list, over a drive c: holding a
// few files and directories for the items to name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/drive_table.h"
#include "selection/selection_file.h"
#include "selection/selection_list.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path root = [] {
    // In the current directory: libFuzzer ends without running exit handlers, and the runner
    // removes the folder it starts the target in.
    std::string pattern = (fs::current_path() / "pavek-fuzz-sel-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path r(pattern);
    fs::create_directories(r / "c" / "dir" / "sub");
    fs::create_directories(r / "c" / "empty");
    for (const char* name : {"c/a.txt", "c/dir/b.txt", "c/dir/sub/c.bin", "c/[br].txt"}) {
      if (std::FILE* f = std::fopen((r / name).c_str(), "wb")) {
        std::fputs(name, f);
        std::fclose(f);
      }
    }
    pavek::DriveTable::setCurrent(pavek::DriveTable({pavek::Drive('c', (r / "c").string())}));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return r;
  }();
  return root;
}

std::string latin1(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = scratch() / "list.sel";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::size_t lines = 0;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  for (const bool other : {false, true}) {
    pavek::SelectionList list;
    list.AddEntry("c:\\", "a.txt");  // loading adds to what the list holds
    pavek::SelectionFile::load(file.string(), list, other ? &latin1 : nullptr);
    // One item per line after the count, at most.
    if (list.size() > 1 + lines) __builtin_trap();
    for (const auto& item : list.items()) {
      if (item.text.size() > pavek::SelectionFile::kMaxLine) __builtin_trap();
    }
  }
  return 0;
}
