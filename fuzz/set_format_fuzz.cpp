// Feeds arbitrary bytes to the end-record finder (as a last volume) and to the entry reader
// (as an extracted catalogue of either origin).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/set_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto end = pavek::findCatalogue(bytes)) {
    // What the finder accepts must be self-consistent.
    if (end->length < pavek::kEndRecordFixedSize || end->length > end->fileLength) __builtin_trap();
    if (end->catalogue.volume == 0 || end->catalogue.offset < 2) __builtin_trap();
    if (end->codeCheck.size() >= pavek::kEndStringLimit) __builtin_trap();
  }
  for (char origin : {'P', 'A'}) {
    std::span<const std::uint8_t> catalogue = bytes;
    pavek::CatalogueEntry entry;
    std::size_t count = 0;
    while (pavek::readEntry(catalogue, origin, pavek::FileStatus{}, entry)) {
      // The name field holds at most 79 bytes; a long name rebuilt from the extra string at
      // most what that string and the field can hold together.
      if (entry.storedName.size() > pavek::kMaxEntryName) __builtin_trap();
      if (entry.name.size() > pavek::kEntryStringLimit + pavek::kMaxEntryName) __builtin_trap();
      if (++count > size) __builtin_trap();  // every entry consumes bytes
    }
  }
  return 0;
}
