/*
 * Reduces byte counts to one-byte weights and moves them to and from a BitFile as runs. The writer
 * and the reader must agree on the run layout byte for byte, as nothing else marks where the table
 * ends. Either one throws CodecError at the first byte that fails.
 */
#include "codec/count_table.h"

#include <algorithm>

#include "codec/bit_file.h"
#include "codec/codec_error.h"

namespace pavek {

namespace {

void putCountByte(BitFile& target, std::size_t byte) {
  if (!target.putByte(static_cast<std::uint8_t>(byte))) {
    FatalCodecError("Error writing byte counts\n");
  }
}

std::size_t getCountByte(BitFile& source) {
  const int byte = source.getByte();
  if (byte < 0) FatalCodecError("Error reading byte counts\n");
  return static_cast<std::size_t>(byte);
}

}  // namespace

ScaledCounts ScaleCounts(const ByteCounts& counts) {
  ByteCounts c = counts;
  std::uint64_t max = *std::max_element(c.begin(), c.end());
  if (max == 0) {
    c[0] = 1;
    max = 1;
  }
  // The ratio is above max / 255, so no result reaches 255: a max of 254 stays 254, while 255
  // gives ratio 2 and becomes 127.
  const std::uint64_t ratio = max / 255 + 1;
  ScaledCounts scaled{};
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint64_t s = c[i] / ratio;
    scaled[i] = static_cast<std::uint8_t>(s == 0 && c[i] != 0 ? 1 : s);
  }
  return scaled;
}

void WriteCountTable(BitFile& target, const ScaledCounts& scaled) {
  std::size_t first = 0;
  while (first < 255 && scaled[first] == 0) ++first;
  while (first <= 255) {
    std::size_t last = first;
    std::size_t next;
    for (;;) {
      while (last < 255 && scaled[last + 1] != 0) ++last;
      next = last + 1;
      while (next < 256 && scaled[next] == 0) ++next;
      // Three zero counts or more cost more inside a run than a new run's two bytes.
      if (next == 256 || next - last > 3) break;
      last = next;
    }
    putCountByte(target, first);
    putCountByte(target, last);
    for (std::size_t i = first; i <= last; ++i) putCountByte(target, scaled[i]);
    first = next;
  }
  // Runs after the first start above 0, which leaves 0 free as the end mark.
  putCountByte(target, 0);
}

ScaledCounts ReadCountTable(BitFile& source) {
  ScaledCounts scaled{};
  // The first start is not tested for the end mark, since a table may begin at byte value 0.
  std::size_t first = getCountByte(source);
  std::size_t last = getCountByte(source);
  for (;;) {
    for (std::size_t i = first; i <= last; ++i)
      scaled[i] = static_cast<std::uint8_t>(getCountByte(source));
    first = getCountByte(source);
    if (first == 0) break;
    last = getCountByte(source);
  }
  return scaled;
}

}  // namespace pavek
