#include "huffman_codec.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <utility>

#include "bit_file.h"
#include "code_table.h"
#include "count_table.h"
#include "decode_table.h"
#include "file_services.h"
#include "huffman_tree.h"
#include "ratio_report.h"
#include "source_reader.h"
#include "target_writer.h"

namespace pavek {

namespace {

// Four partial histograms, so that runs of one byte value do not wait on one counter.
void countBytes(std::span<const std::uint8_t> block, ByteCounts& counts) {
  std::uint32_t partial[4][256] = {};
  const std::uint8_t* p = block.data();
  const std::uint8_t* const end = p + block.size();
  for (; end - p >= 4; p += 4) {
    ++partial[0][p[0]];
    ++partial[1][p[1]];
    ++partial[2][p[2]];
    ++partial[3][p[3]];
  }
  for (; p != end; ++p) ++partial[0][*p];
  for (int i = 0; i < 256; ++i) {
    counts[i] += std::uint64_t{partial[0][i]} + partial[1][i] + partial[2][i] + partial[3][i];
  }
}

// A table that cannot be had is a codec failure like any other, not a bad_alloc.
template <typename T, typename... Args>
std::unique_ptr<T> allocate(const char* failure, Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
  }
  FatalCodecError(failure);
}

// A table over about as many entries as the stream has bytes, up to the largest: filling
// 4096 entries for a stream of a few hundred bytes would cost more than decoding it.
unsigned lookupBitsFor(std::string_view sourcePath) {
  const std::uint64_t size = fileSize(sourcePath).value_or(0);
  const int bits = static_cast<int>(std::bit_width(size)) - 1;
  return static_cast<unsigned>(std::clamp(bits, 6, static_cast<int>(DecodeTable::kMaxLookupBits)));
}

}  // namespace

std::int16_t CompressFile(std::string_view sourcePath, std::string_view targetPath) {
  return CompressFile(sourcePath, targetPath, ByteObserver{});
}

std::int16_t ExpandFile(std::string_view sourcePath, std::string_view targetPath) {
  return ExpandFile(sourcePath, targetPath, ByteObserver{});
}

std::int16_t CompressFile(std::string_view sourcePath, std::string_view targetPath,
                          const ByteObserver& seen) {
  SourceReader source(sourcePath);
  std::unique_ptr<BitFile> target = OpenBitFileForWriting(targetPath);

  auto counts = allocate<ByteCounts>("Error allocating counts array\n");
  for (auto block = source.next(); !block.empty(); block = source.next()) {
    countBytes(block, *counts);
  }
  source.rewind();

  const ScaledCounts scaled = ScaleCounts(*counts);
  counts.reset();
  WriteCountTable(*target, scaled);
  auto tree = allocate<HuffmanTree>("Error allocating nodes array\n", scaled);
  auto codes = allocate<CodeTable>("Error allocating codes array\n", *tree);
  tree.reset();

  for (auto block = source.next(); !block.empty(); block = source.next()) {
    if (seen) seen(block);
    target->putCodes(block, *codes);
  }
  const CodeTable::Code end = codes->code(HuffmanTree::kEndOfStream);
  target->putBits(end.bits, end.length);
  codes.reset();

  CloseBitFileForWriting(std::move(target));
  source.close();
  PrintRatioReport(sourcePath, targetPath);
  return 0;
}

std::int16_t ExpandFile(std::string_view sourcePath, std::string_view targetPath,
                        const ByteObserver& written) {
  std::unique_ptr<BitFile> source = OpenBitFileForReading(sourcePath);
  TargetWriter target(targetPath);

  const ScaledCounts scaled = ReadCountTable(*source);
  auto tree = allocate<HuffmanTree>("Error allocating nodes array\n", scaled);
  auto table =
      allocate<DecodeTable>("Error allocating nodes array\n", *tree, lookupBitsFor(sourcePath));
  tree.reset();

  bool ended = false;
  while (!ended) {
    std::uint8_t* const room = target.room();
    const std::size_t n = source->getSymbols(*table, room, target.roomSize(), ended);
    if (written && n > 0) written({room, n});
    target.commit(n);
  }
  table.reset();

  CloseBitFileForReading(std::move(source));
  target.close();
  return 0;
}

}  // namespace pavek
