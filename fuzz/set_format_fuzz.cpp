// Feeds arbitrary bytes to the end-record finder (as a last volume) and to the entry reader
// (as an extracted catalogue of either origin).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/set_format.h"

namespace {

std::FILE* openBytes(const std::uint8_t* data, std::size_t size) {
  if (size > 0) return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::rewind(file);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (std::FILE* volume = openBytes(data, size)) {
    if (auto end = pavek::findCatalogue(volume)) {
      // What the finder accepts must be self-consistent.
      if (end->length < pavek::kEndRecordFixedSize || end->length > end->fileLength)
        __builtin_trap();
      if (end->catalogue.volume == 0 || end->catalogue.offset < 2) __builtin_trap();
      if (end->codeCheck.size() >= pavek::kEndStringLimit) __builtin_trap();
    }
    std::fclose(volume);
  }
  for (char origin : {'P', 'A'}) {
    std::FILE* catalogue = openBytes(data, size);
    if (catalogue == nullptr) continue;
    pavek::CatalogueEntry entry;
    std::size_t count = 0;
    while (pavek::readEntry(catalogue, origin, pavek::FileStatus{}, entry)) {
      if (entry.name.size() > pavek::kMaxEntryName) __builtin_trap();
      if (++count > size) __builtin_trap();  // every entry consumes bytes
    }
    std::fclose(catalogue);
  }
  return 0;
}
